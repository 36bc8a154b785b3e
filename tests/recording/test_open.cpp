// SPDX-License-Identifier: BSD-3-Clause
// Header, chunk directory and the refusals of Open.
#include "RecordingFiles.h"

#include <cstring>
#include <limits>
#include <tuple>

namespace {

using OpenTest = RecordingTest;

// With frameCount 1000 starting at -500, lastFrameNo comes out as -500 + 1000 - 1 = 499; the four
// default chunks give chunkCount 4.
TEST_F(OpenTest, DefaultRecordingFields) {
    VornRecipe desc;
    desc.width = 64;
    desc.height = 16;
    desc.frameCount = 1000;
    desc.frameStride = 1300;
    desc.firstFrameNo = -500;
    desc.calibValue = -7;
    auto r = OpenRecording(desc);
    EXPECT_EQ(std::make_tuple(r->width, r->height, r->frameCount, r->firstFrameNo, r->lastFrameNo,
                              r->frameBytes, r->calibValue, r->chunkCount, r->currentFrame),
              std::make_tuple(64, 16, 1000, -500, 499, 1300, -7, 4, -2));
    // The default chunks follow one another from 256: GENP 576 bytes to 832, PLAY 1648 bytes to
    // 2480, FSZP 400 bytes to 2880; fpnpPos stays 0 because no FPNP chunk is listed.
    EXPECT_EQ(std::make_tuple(r->genpPos, r->playPos, r->fszpPos, r->fpnpPos, r->framPos),
              std::make_tuple(256, 832, 2480, 0, 2880));
    // No correction chunk is present, so the reader records NoChunk rather than failing.
    EXPECT_EQ(r->correctionNote, CorrectionNote::NoChunk);
    std::vector<uint16_t> frame(64 * 16);
    // A 64 x 16 frame of 16-bit samples is 64 * 16 * 2 = 2048 bytes, which is what ReadFrame
    // reports.
    EXPECT_EQ(r->ReadFrame(frame.data(), 999, 0x7FFFFFFF), 2048);
    // Index 65 is row 1, column 1 at width 64.
    EXPECT_EQ(frame[65], VornPatternSample(999, 1, 1));
}

// Only the exact mark MMMM switches to big-endian; every other four-byte mark tried here is read
// as little-endian.
TEST_F(OpenTest, ByteOrderMark) {
    VornRecipe desc;
    desc.byteOrderMark = Tag("MMMM");
    desc.basePosition = 300;
    desc.firstFrameNo = -3;
    desc.frameCount = 2;
    desc.calibValue = 0x1234;
    // BuildVorn writes every header field in the order the mark selects, so the raw bytes can be
    // checked before any reading.
    const auto bytes = BuildVorn(desc);
    // Big-endian on disk: base position 300 is 00 00 01 2C.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20),
              (std::vector<uint8_t>{0, 0, 1, 0x2C}));
    int opened = 0;
    auto r = OpenBytes(bytes, opened);
    ASSERT_EQ(opened, 1);
    // Width 32 and chunkCount 4 come from recipe defaults, showing that the rest of the header
    // also decodes big-endian.
    EXPECT_EQ(std::make_tuple(r->littleEndian, r->genpPos, r->firstFrameNo, r->frameCount,
                              r->calibValue, r->width, r->chunkCount),
              std::make_tuple(0, 300, -3, 2, 0x1234, 32, 4));

    // Lowercase, mixed case, digits and zero bytes all fall back to little-endian, yet
    // firstFrameNo -3 still decodes correctly.
    for (const char* mark : {"IIII", "mmmm", "MMMm", "1234", "\0\0\0\0"}) {
        desc.byteOrderMark = {mark[0], mark[1], mark[2], mark[3]};
        r = OpenRecording(desc);
        EXPECT_EQ(std::make_pair(r->littleEndian, r->firstFrameNo), std::make_pair(1, -3)) << mark;
    }
}

// Chunk's second argument adds padding before the chunk, and content adds bytes after it, so each
// position is the running sum of the sizes before it.
TEST_F(OpenTest, DirectoryWalk) {
    VornRecipe desc;
    VornChunkEntry unknown = Chunk("XTRA", 10);
    unknown.content.assign(100, 7);
    VornChunkEntry secondFram = Chunk("FRAM", 4);
    secondFram.content.assign(40, 1);
    // XTRA is not a known tag, so the walk skips it and only its 10 + 100 bytes shift the later
    // chunks.
    desc.directory = {Chunk("GENP"), unknown,    Chunk("PLAY", 3), Chunk("FRAM"),
                      Chunk("FSZP"), secondFram, Chunk("DSPP", 2), Chunk("DFCT")};
    auto reader = OpenRecording(desc);
    EXPECT_EQ(reader->chunkCount, 8);
    EXPECT_EQ(reader->genpPos, 256);
    EXPECT_EQ(reader->playPos, 256 + 576 + 10 + 100 + 3);
    // The first FRAM takes 1280 bytes, so FSZP starts 1280 bytes after it.
    const int32_t fram = reader->playPos + 1648;
    EXPECT_EQ(reader->framPos, fram); // the first FRAM wins
    EXPECT_EQ(reader->fszpPos, fram + 1280);
    // The second FRAM adds 4 + 40 bytes and DSPP its padding of 2; DSPP is empty, so DFCT starts
    // at the same position.
    EXPECT_EQ(reader->dsppPos, fram + 1280 + 400 + 4 + 40 + 2);
    EXPECT_EQ(reader->dfctPos, reader->dsppPos);

    // Chunks that are never read may lie anywhere, even outside the file.
    const int32_t max = std::numeric_limits<int32_t>::max();
    desc.directory = {Chunk("GENP"), Chunk("PLAY"), Chunk("FSZP"), Chunk("FRAM"),
                      Chunk("DSPP", max), Chunk("DFCT", max)};
    reader = OpenRecording(desc);
    // The sums are done in 64 bits, and the reader's 32-bit positions equal them truncated, with
    // no refusal.
    const int64_t dspp = int64_t{reader->framPos} + 1280 + max;
    EXPECT_EQ(reader->dsppPos, static_cast<int32_t>(dspp));
    EXPECT_EQ(reader->dfctPos, static_cast<int32_t>(dspp + max));
}

TEST_F(OpenTest, RefusesHostileHeaders) {
    VornReader missing;
    EXPECT_EQ(missing.Open(Path("absent.vrn").c_str(), 1), 0);
    EXPECT_EQ(missing.error, VornError::CannotOpen);
    // A directory opens but is not a regular file, so it gets its own error.
    EXPECT_EQ(missing.Open(dir_.c_str(), 1), 0);
    EXPECT_EQ(missing.error, VornError::NotRegularFile);

    const auto good = BuildVorn(VornRecipe{}); // GENP 256, PLAY 832, FSZP 2480, FRAM 2880
    // The header is 256 bytes, so 255 bytes are refused before anything else is checked.
    EXPECT_EQ(Refusal({good.begin(), good.begin() + 255}), VornError::ShortHeader);
    for (int64_t at = 0; at < 4; ++at) {
        auto bad = good;
        // Flipping bit 0x20 in any one of the four magic bytes is enough to be refused.
        PokeBytes(bad, at, {static_cast<uint8_t>(good[static_cast<size_t>(at)] ^ 0x20)});
        EXPECT_EQ(Refusal(bad), VornError::BadMagic) << at;
    }
    // {position, value, field bits, expected}
    using Poke = std::tuple<int64_t, int32_t, int, VornError>;
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    // Offset 44 is the chunk count, and the directory entries begin at 48 in 16-byte steps; the
    // later offsets lie inside PLAY at 832 and FSZP at 2480.
    const Poke pokes[] = {
        {44, -1, 32, VornError::BadChunkCount},     {44, 14, 32, VornError::BadChunkCount},
        {44, 0, 32, VornError::MissingGenp},        {48, 0, 32, VornError::MissingGenp},
        {64, 0, 32, VornError::MissingPlay},        {80, 0, 32, VornError::MissingFszp},
        {96, 0, 32, VornError::MissingFram},        {16, -4000, 32, VornError::BadChunkPosition},
        {72, max, 32, VornError::BadChunkPosition}, {2532, 0, 16, VornError::BadFrameSize},
        {2534, -16, 16, VornError::BadFrameSize},   {2576, 1279, 32, VornError::StrideTooSmall},
        {2576, -1, 32, VornError::StrideTooSmall},  {1116, 1, 32, VornError::BadFrameCount},
        {1116, min, 32, VornError::BadFrameCount},  {1116, 1 - max, 32, VornError::None},
    };
    for (const auto& [at, value, bits, error] : pokes) {
        auto bad = good;
        if (bits == 16) {
            PokeInt16(bad, at, static_cast<int16_t>(value), false);
        } else {
            PokeInt32(bad, at, value, false);
        }
        int opened = 0;
        EXPECT_EQ(OpenBytes(bad, opened)->error, error) << "at " << at << " value " << value;
        // opened becomes 1 only when Open returns no error.
        EXPECT_EQ(opened, error == VornError::None ? 1 : 0);
    }
    // A directory of 0 entries finds nothing.
    auto none = good;
    // With no entries the walk finds no chunk, and every position is left at 0.
    PokeInt32(none, 44, 0, false);
    int opened = 1;
    auto reader = OpenBytes(none, opened);
    EXPECT_EQ(reader->genpPos + reader->playPos + reader->fszpPos + reader->framPos, 0);
}

// Each chunk in turn is put last so that cutting the final byte truncates exactly that chunk.
TEST_F(OpenTest, RefusesShortChunks) {
    // Each chunk placed last and the file cut one byte short of its end.
    const std::tuple<const char*, size_t, VornError> cases[] = {
        {"GENP", 576, VornError::ShortGenp},
        {"PLAY", 1648, VornError::ShortPlay},
        {"FSZP", 400, VornError::ShortFszp}};
    for (const auto& [tag, size, error] : cases) {
        VornRecipe desc;
        desc.directory.push_back(Chunk("FRAM"));
        for (const char* name : {"GENP", "PLAY", "FSZP"}) {
            if (std::strcmp(name, tag) != 0) {
                desc.directory.push_back(Chunk(name));
            }
        }
        desc.directory.push_back(Chunk(tag));
        auto bytes = BuildVorn(desc);
        bytes.pop_back();
        EXPECT_EQ(Refusal(bytes), error) << tag;
        // Putting one byte back restores the full length, so that truncation alone caused the
        // refusal.
        bytes.push_back(0);
        int opened = 0;
        OpenBytes(bytes, opened);
        EXPECT_EQ(opened, 1) << tag;
    }
}

// Only the trq1 model checks the grid: width must be a multiple of 4 and height a multiple of 16,
// while lnc1 accepts all three sizes.
TEST_F(OpenTest, RefusesGeometryOffTheQuadrantGrid) {
    // 48 x 16 is on the grid: its last block is only cut short.
    for (const auto& [w, h] : {std::pair{32, 24}, std::pair{6, 256}, std::pair{48, 16}}) {
        for (const char* tag : {"trq1", "lnc1"}) {
            VornRecipe desc;
            desc.modelTag = Tag(tag);
            desc.frameCount = 0;
            desc.lastFrameNo = 0;
            desc.width = w;
            desc.height = h;
            // A stride of 4000 covers the largest frame here, 6 * 256 * 2 = 3072 bytes, so
            // StrideTooSmall cannot mask the geometry result.
            desc.frameStride = 4000;
            int opened = 0;
            auto reader = OpenBytes(BuildVorn(desc), opened);
            const bool quadrants = tag[0] == 't';
            const bool offGrid = quadrants && (w % 4 != 0 || h % 16 != 0);
            EXPECT_EQ(reader->error, offGrid ? VornError::BadQuadrantGeometry : VornError::None)
                << w << " x " << h << " " << tag;
        }
    }
}

} // namespace
