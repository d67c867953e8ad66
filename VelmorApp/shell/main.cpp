#include "shell/VelmorEntry.h"

int main(int argc, char** argv) { return VelmorEntry::main(argc, argv); }
