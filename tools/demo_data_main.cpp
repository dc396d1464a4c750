// demo-data: writes the small game-data file that the README's run command starts.
//   demo-data <output path>
#include <cstdio>

#include "gamedata_writer.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output path>\n", argv[0]);
        return 2;
    }
    GameDataWriter writer;
    HeaderDesc header;
    header.fileName = "demo";
    header.projectName = "MarrowKeep";
    header.displayName = "Marrow Keep";
    header.windowWidth = 640;
    header.windowHeight = 360;
    header.roomOrder = {0};
    header.gameSpeed = 60.0f;
    WriteHeader(writer, header);
    OptionsDesc options;
    options.constants = {{"@@VersionMajor", "0"}, {"@@VersionMinor", "1"}};
    WriteOptions(writer, options);
    WriteIdList(writer, "GLOB", {});
    if (!writer.Save(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
