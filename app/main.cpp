// marrow-keep: hands the process to the engine's entry.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("Marrow Keep\n");
    return 0;
}
