// marrow-keep: links the game's compiled code and hands the process to the engine's entry.
#include "host/entry.h"
#include "krs/registry.h"

int main(int argc, char** argv)
{
    krs::InstallLink();
    return Runner_Main(argc, argv);
}
