#include "engine/memory.h"
#include "tramline/App.h"

int main(int argc, char** argv) {
    // A level's objects take three to four megabytes of heap.
    engine::ReserveHeap(8 << 20);
    return tramline::RunApp(argc, argv);
}
