#include "gui/app/Program.h"

int main(int argc, char** argv) {
    return tavro::RunProgram(argc, argv);
}
