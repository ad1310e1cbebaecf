// The Sega header: size codes, the checksum over the size they name, region and size written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom/sega_header.h"

using namespace warbler;

namespace {

// Needs at least $7FF8 bytes, or the mark would be copied past the end of the image.
std::vector<std::uint8_t> imageWithHeader(std::size_t bytes) {
    std::vector<std::uint8_t> image(bytes);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern along, so that $4000, for
    // one, holds 65 where byte 0 holds 0, and a sum over the wrong range is likely to show.
    for (std::size_t i = 0; i < bytes; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const std::string mark = "TMR SEGA";
    std::copy(mark.begin(), mark.end(), image.begin() + 0x7FF0);
    return image;
}

// The sum written out from the definition, apart from the code under test.
unsigned sumOutsideHeader(const std::vector<std::uint8_t> &image, std::size_t bytes) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 0x7FF0; ++i)
        sum += image[i];
    // Starts after the 16 header bytes at $7FF0 to $7FFF. For an image of $8000 bytes this loop
    // adds nothing.
    for (std::size_t i = 0x8000; i < bytes; ++i)
        sum += image[i];
    // The largest image here, $80000 bytes, sums to at most 133,693,440, so nothing is lost before
    // the cut to 16 bits.
    return sum & 0xFFFF;
}

TEST(SegaHeader, SizeCodesForTheSizesTheHeaderNames) {
    // -1 stands for no code: sizes too small or too large, one byte short of $10000, and $18000,
    // which lies between two named sizes.
    const std::pair<std::size_t, int> cases[] = {
        {0x8000, 0xC},  {0xC000, 0xD}, {0x10000, 0xE}, {0x20000, 0xF}, {0x40000, 0x0},
        {0x80000, 0x1}, {0x4000, -1},  {0xFFFF, -1},   {0x18000, -1},  {0x100000, -1},
    };
    for (const auto &[bytes, code] : cases) {
        const std::optional<std::uint8_t> got = romSizeCode(bytes);
        EXPECT_EQ(got ? int{*got} : -1, code) << bytes << " bytes";
    }
}

TEST(SegaHeader, ChecksumOfImagesWithKnownSums) {
    // Bytes 0, 1, ... 255 over and over: 127 full rounds of 32,640 and 0..239 (28,680) below
    // the header make 4,173,960, which is $B088 in 16 bits.
    std::vector<std::uint8_t> counting(0x8000);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(romChecksum(counting, 0x8000), 0xB088);
    // $FF everywhere: 32,752 x 255 = 8,351,760, $7010 in 16 bits; the header's $FFs not in it.
    EXPECT_EQ(romChecksum(std::vector<std::uint8_t>(0x8000, 0xFF), 0x8000), 0x7010);
}

TEST(SegaHeader, CompletesChecksumRegionAndSize) {
    // last is the byte expected at $7FFF: the region in the high four bits and the size code in
    // the low four. $4C is region 4 with code $C for $8000 bytes; $7E is region 7 with code $E for
    // $10000.
    struct Case {
        std::size_t bytes;
        RomRegion region;
        std::uint8_t last;
    };
    for (const Case c : {Case{0x8000, RomRegion::exportMasterSystem, 0x4C},
                         Case{0xC000, RomRegion::exportMasterSystem, 0x4D},
                         Case{0x10000, RomRegion::exportMasterSystem, 0x4E},
                         Case{0x10000, RomRegion::internationalGameGear, 0x7E},
                         Case{0x80000, RomRegion::exportMasterSystem, 0x41}}) {
        std::vector<std::uint8_t> image = imageWithHeader(c.bytes);
        const std::vector<std::uint8_t> before = image;
        ASSERT_EQ(completeSegaHeader(image, c.region), HeaderResult::completed);
        const unsigned sum = sumOutsideHeader(before, c.bytes);
        // The checksum is stored low byte first.
        EXPECT_EQ(image[0x7FFA], sum & 0xFF) << c.bytes;
        EXPECT_EQ(image[0x7FFB], sum >> 8) << c.bytes;
        EXPECT_EQ(image[0x7FFF], c.last) << c.bytes;
        // Only the two checksum bytes and the region and size byte may change, and the rest of the
        // header has to stay as it was.
        for (std::size_t i = 0; i < image.size(); ++i) {
            if (i != 0x7FFA && i != 0x7FFB && i != 0x7FFF) {
                ASSERT_EQ(image[i], before[i]) << "byte " << i << " of " << c.bytes;
            }
        }
        // Completing it again gives the same: the header's own bytes are not summed.
        std::vector<std::uint8_t> again = image;
        completeSegaHeader(again, c.region);
        EXPECT_EQ(again, image);
    }
}

TEST(SegaHeader, LeavesImagesWithoutAHeaderOrANamedSizeAlone) {
    // $10000 is a named size, so the broken mark alone decides this case; the $9000 image has the
    // mark but no size code.
    std::vector<std::uint8_t> unmarked = imageWithHeader(0x10000);
    unmarked[0x7FF0] = 'X';
    std::vector<std::uint8_t> odd = imageWithHeader(0x9000);
    // This image ends before $7FF0, so the answer has to come without reading a mark there.
    std::vector<std::uint8_t> small(0x4000, 0);
    // The pairs hold pointers, so each call works on the vector itself and a stray write would
    // show in the comparison with before.
    for (auto [image, result] :
         {std::pair{&unmarked, HeaderResult::noHeader}, std::pair{&odd, HeaderResult::unnamedSize},
          std::pair{&small, HeaderResult::noHeader}}) {
        const std::vector<std::uint8_t> before = *image;
        EXPECT_EQ(completeSegaHeader(*image, RomRegion::exportMasterSystem), result);
        EXPECT_EQ(*image, before);
    }
}

} // namespace
