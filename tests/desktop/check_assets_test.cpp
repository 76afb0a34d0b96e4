// --check-assets on a small pack with every kind of fault in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "../engine/PictureFixtures.h"
#include "desktop/CheckAssets.h"

TEST(CheckAssets, ListsWhatIsMissingBrokenTooLargeOrOfAnotherSizeAndTheDecodedTotal) {
    char tmpl[] = "/tmp/vx-check-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::filesystem::create_directories(dir + "/pack/folder.png");
    fixtures::writeFile(dir + "/pack/good.png", fixtures::png(64, 32));
    fixtures::writeFile(dir + "/pack/soap.png", fixtures::png(20, 20));
    fixtures::writeFile(dir + "/pack/tap.mp3", "sound bytes are not looked into");
    // Passes the header and chunk checks; only decoding finds the image data is no deflate stream.
    fixtures::writeFile(dir + "/pack/bad.png", fixtures::signature() + fixtures::ihdr(8, 8) +
                                                   fixtures::chunk("IDAT", "no deflate here") +
                                                   fixtures::chunk("IEND", ""));
    fixtures::writeFile(dir + "/pack/huge.png", fixtures::signature() + fixtures::ihdr(16384, 16384) +
                                                    fixtures::chunk("IDAT", fixtures::deflated("x")) +
                                                    fixtures::chunk("IEND", ""));
    // A pack given before the folder replaces one picture: the check sees the replacement.
    ASSERT_TRUE(fixtures::writeZip(dir + "/fix.zip", {{"good.png", fixtures::png(64, 64)}}));
    std::vector<desktop::NamedAsset> assets = {
        {"picture", "good.png", 64, 64}, {"picture", "soap.png", 200, 150}, {"picture", "bad.png", 8, 8},
        {"picture", "huge.png", 16384, 16384}, {"picture", "folder.png", 4, 4}, {"picture", "gone.png", 4, 4},
        {"sound", "tap.mp3"}, {"sound", "gone.mp3"},
    };
    std::ostringstream out;
    EXPECT_FALSE(desktop::checkAssets({dir + "/fix.zip", dir + "/pack"}, assets, out));
    std::string text = out.str();
    for (const std::string& line : {
             "missing picture folder.png (" + dir + "/pack/folder.png is a folder)",
             std::string("missing picture gone.png"),
             std::string("missing sound gone.mp3"),
             std::string("broken picture bad.png: is damaged ("),
             "too large picture huge.png: 16384 x 16384 pixels, 1024 MiB decoded; at most 8192 on a side and 64 MiB (" +
                 dir + "/pack/huge.png)",
             std::string("warning: picture soap.png is 20 x 20, the asset list says 200 x 150 (hit boxes follow picture sizes)"),
             std::string("3 of 8 assets missing; 1 pictures broken, 1 too large, 1 of another size than listed"),
             // 64 x 64 from the zip and 20 x 20: 17984 bytes.
             std::string("2 pictures decode to 0.0 MiB in all (the largest, good.png, 0.0 MiB); the texture budget is "
                         "48.0 MiB, enough for every picture at once"),
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
    EXPECT_EQ(text.find("good.png is"), std::string::npos) << "the zip's 64 x 64 is the listed size";
    // Sizes that differ only warn: a pack with nothing else wrong passes.
    std::ostringstream ok;
    EXPECT_TRUE(desktop::checkAssets({dir + "/pack"}, {{"picture", "soap.png", 200, 150}, {"sound", "tap.mp3"}}, ok));
    std::filesystem::remove_all(dir);
}
