#include "tramline/App.h"

int main(int argc, char** argv) { return tramline::RunApp(argc, argv); }
