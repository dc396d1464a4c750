// marrow-keep: hands the process to the engine's entry.
#include "host/entry.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
