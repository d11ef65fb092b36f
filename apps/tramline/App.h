#pragma once
// The command line of build/tramline.

namespace tramline {

int RunApp(int argc, char** argv);

}  // namespace tramline
