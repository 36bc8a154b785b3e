// SPDX-License-Identifier: BSD-3-Clause
// End to end: several recordings, resuming, stacks, manifests and verify,
// driven through the built quorvane-cli.
#include "convert/BatchFrames.h"
#include "convert/Stack.h"
#include "convert/StackFile.h"
#include "recording/VornReader.h"

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>

// Declared here so posix_spawn can hand the test's own environment to the child process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Outcome of one shell run: status is the exit code, or -1 when the shell did not exit normally;
// out and err hold everything the command wrote to stdout and stderr.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Runs the system sha256sum through a pipe and keeps only its first whitespace-delimited token,
// the hex digest, so a test can compare it with a hash written into a manifest. Returns an empty
// string when the pipe cannot be opened or nothing is read.
std::string Sha256Sum(const std::string& path) {
    std::FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    // 64 hex digits plus the terminator; the %64s width keeps fscanf inside the buffer.
    char digest[65] = {};
    const bool read = pipe != nullptr && std::fscanf(pipe, "%64s", digest) == 1;
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return read ? digest : "";
}

// One page of a stack as libtiff reads it.
struct Page {
    TiffImage image;
    std::string description;
    std::string software;
};

// Walks every directory of a multi-page TIFF and collects each page's geometry, its two text tags
// and its samples in row order. An empty vector means the file could not be opened or some
// scanline could not be read, so a short result fails the page-count checks.
std::vector<Page> ReadStack(const std::string& path) {
    std::vector<Page> pages;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        return pages;
    }
    do {
        Page page;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.image.width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.image.height);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &page.image.bits);
        char* text = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &text) == 1) {
            page.description = text;
        }
        if (TIFFGetField(tiff, TIFFTAG_SOFTWARE, &text) == 1) {
            page.software = text;
        }
        // One row buffer, sized by libtiff for the current page and reused for each of its rows.
        std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; y < page.image.height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
                return {};
            }
            for (uint32_t x = 0; x < page.image.width; ++x) {
                // A 16-bit row is reinterpreted as uint16 values, which libtiff has already put in
                // host byte order. Any other depth is read one byte per sample.
                page.image.samples.push_back(
                    page.image.bits == 16
                        ? uint32_t{reinterpret_cast<const uint16_t*>(row.data())[x]}
                        : uint32_t{row[x]});
            }
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff) == 1);
    TIFFClose(tiff);
    return pages;
}

// Each test gets a fresh `work` folder, where the CLI runs and the recordings live, and a separate
// `logs` folder for the captured output. Keeping the logs elsewhere matters because tests compare
// work.Files() exactly, and stray out/err files would break those listings.
class BatchTest : public ::testing::Test {
protected:
    // Runs through the shell from inside `work`, so relative paths in args resolve there. Args are
    // pasted in unquoted, so the shell splits them and removes quotes such as those around '#3'.
    // Stdout and stderr go to files in `logs` and are read back after the command ends.
    CliResult Cli(const std::string& args) {
        const std::string command = "cd '" + work.Path().string() + "' && '" QUORVANE_CLI_PATH
                                    "' " + args + " >'" + logs / "out" + "' 2>'" + logs / "err" +
                                    "'";
        CliResult run;
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Text(logs / "out");
        run.err = Text(logs / "err");
        return run;
    }

    // Starts quorvane-cli, waits until `folder` holds `files` entries, then
    // interrupts it; returns the exit status.
    int Interrupt(const std::vector<std::string>& args, const std::string& folder,
                  std::size_t files) {
        // argv[0] is the CLI path and also the program that posix_spawn starts. The char pointers
        // point into `all`, which is not touched again, so they stay valid until the child is
        // spawned.
        std::vector<std::string> all{QUORVANE_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        // No file actions or attributes are given, so the child shares the test's working
        // directory and streams. That is why callers pass absolute paths built from `work`.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            return -1;
        }
        // Polls every millisecond for up to 20 seconds. SIGINT is sent whether or not `files`
        // entries appeared, so a run that finishes early or stalls is still reaped.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (work.Files(folder).size() < files && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        // An interrupted run ends by its signal: report it as a shell would (130).
        return WIFEXITED(status)     ? WEXITSTATUS(status)
               : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                     : -1;
    }

    // Writes a synthetic recording into `work`. firstFrameNo is the recorded number of frame 0:
    // with -20, frame 20 is recorded as 0 and frame 299 as 279.
    std::string Recording(const std::string& name, int frames, int width = 32, int height = 32,
                          int firstFrameNo = 0) {
        VornRecipe desc = TestRecording(width, height, frames);
        desc.firstFrameNo = firstFrameNo;
        return WriteTestRecording(work, name, desc);
    }

    void Folder(const std::string& name) { fs::create_directories(work / name); }

    TempDir work;
    TempDir logs;
};

// A recording the reader refuses: its stride is smaller than a frame.
void WriteRefused(const std::string& path) {
    // Builds a valid 3-frame recording and overwrites one int32 of its header. A failing ASSERT
    // here returns only from this function, not from the calling test.
    const VornRecipe desc = TestRecording(32, 32, 3);
    std::vector<uint8_t> bytes = BuildVorn(desc, TestSource(desc));
    PokeInt32(bytes, VornLayoutOf(desc).fszpPos + 96, 100, false);
    ASSERT_TRUE(WriteBytes(path.c_str(), bytes));
}

// Output names drop only the final .vrn, so b.take keeps its inner dot. The file that cannot be
// opened makes the status 1, but the recordings on both sides of it are still converted: 3 + 2
// gives the 5 files counted in the summary.
TEST_F(BatchTest, SeveralRecordingsGoOnPastOneThatFails) {
    Recording("a.vrn", 3);
    Recording("b.take.vrn", 2);
    WriteRefused(work / "bad.vrn");
    Folder("out");
    CliResult run = Cli("convert a.vrn bad.vrn b.take.vrn -o out");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("quorvane-cli: cannot open bad.vrn: ") +
                           VornErrorText(VornError::StrideTooSmall) + "\n");
    EXPECT_EQ(work.Files("out"),
              (std::vector<std::string>{"a_000000.tif", "a_000001.tif", "a_000002.tif",
                                        "b.take_000000.tif", "b.take_000001.tif"}));
    EXPECT_NE(run.out.find("5 files, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; failed: bad.vrn\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadTiff(work / "out/b.take_000001.tif").samples[2], TestSample(1, 2, 0));

    // The folder is emptied and made again, so the count of 5 below comes from the second run
    // alone. That run accepts a trailing slash on -o and prints nothing on either stream under -q.
    fs::remove_all(work / "out");
    Folder("out");
    run = Cli("convert a.vrn b.take.vrn -o out/ -q");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(work.Files("out").size(), 5u);
}

// Every argument list must fail with status 2 and write nothing at all. The exact listing of
// `work` also rules out a stray file such as "file" or a temporary left by a refused run.
TEST_F(BatchTest, UsageErrorsComeBeforeAnythingIsWritten) {
    Recording("a.vrn", 2);
    Recording("b.vrn", 4, 64, 64);
    Folder("x");
    Folder("out");
    fs::copy_file(work / "a.vrn", work / "x/a.vrn");
    for (const char* args :
         {"convert a.vrn x/a.vrn -o out/", "convert a.vrn b.vrn", "convert a.vrn b.vrn -o file",
          "convert a.vrn b.vrn -o missing/", "convert a.vrn b.vrn -o out --first 1",
          "convert a.vrn b.vrn -o out --last 0", "convert a.vrn --bigtiff",
          // b.vrn takes the range or crop and comes first, a.vrn refuses it
          "convert b.vrn a.vrn -o out/ --first '#3'",
          "convert b.vrn a.vrn -o out/ --last '#3' --stack",
          "convert b.vrn a.vrn -o out/ --crop 0,0,48,48"}) {
        const CliResult run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err.rfind("quorvane-cli: ", 0), 0u) << args << ": " << run.err;
        EXPECT_EQ(work.Files("out"), std::vector<std::string>{}) << args;
        EXPECT_EQ(work.Files(), (std::vector<std::string>{"a.vrn", "b.vrn", "out", "x"})) << args;
    }
    // The clash between two recordings with the same base name must name both paths.
    EXPECT_NE(Cli("convert a.vrn x/a.vrn -o out/").err.find("a.vrn and x/a.vrn"),
              std::string::npos);
}

// 300 frames numbered from -20. `ref` gets a complete run to compare against. The second run, with
// 2 jobs and a manifest, is interrupted once `run` holds 6 entries.
TEST_F(BatchTest, SkipExistingFinishesAnInterruptedRun) {
    Recording("clip.vrn", 300, 256, 256, -20);
    Folder("ref");
    Folder("run");
    ASSERT_EQ(Cli("convert clip.vrn -q -o ref/").status, 0);
    const int status =
        Interrupt({"convert", work / "clip.vrn", "-q", "--jobs", "2", "--manifest", "-o",
                   work / "run/"},
                  "run", 6);
    // 130 is 128 + SIGINT, as Interrupt reports a run ended by its signal.
    ASSERT_EQ(status, 130);
    std::size_t left = work.Files("run").size();
    // 300 frames plus the manifest would make 301 entries, so fewer than that shows the run
    // stopped before it finished.
    ASSERT_LT(left, 301u);
    // The interrupted run's manifest lists exactly the complete files; an
    // interrupt before the recording was hashed leaves none.
    if (fs::exists(work / "run/clip.manifest.json")) {
        EXPECT_EQ(Cli("verify run/clip.manifest.json").status, 0);
        EXPECT_EQ(Text(work / "run/clip.manifest.json").find("\"frame\": 299,"),
                  std::string::npos);
    } else {
        // Afterwards left - 1 is the number of frame files in both branches. For example, 6 frames
        // plus a manifest gives left 7, and the resumed run must report "6 skipped".
        ++left; // the manifest the count below allows for
    }

    const CliResult run = Cli("convert clip.vrn --skip-existing --manifest -o run/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", " + std::to_string(left - 1) + " skipped\n"), std::string::npos)
        << run.out;
    std::vector<std::string> names = work.Files("run");
    // The manifest is taken out so the listing must match `ref` name for name, and then each file
    // must match byte for byte.
    std::erase(names, "clip.manifest.json");
    ASSERT_EQ(names, work.Files("ref"));
    for (const std::string& name : names) {
        ASSERT_EQ(ReadBytes(work / ("run/" + name)), ReadBytes(work / ("ref/" + name))) << name;
    }
    const std::string manifest = Text(work / "run/clip.manifest.json");
    // The hash is taken from ref's last frame; since the two folders are byte-equal, this checks
    // that the resumed manifest covers the frame the interrupted run never wrote.
    EXPECT_NE(manifest.find("\"sha256\": \"" + Sha256Sum(work / "ref/clip_000299.tif")),
              std::string::npos);
    EXPECT_NE(manifest.find("\"recorded\": 279,"), std::string::npos);
}

TEST_F(BatchTest, SkipExistingReportsAForeignFileOfTheSameSize) {
    Recording("clip.vrn", 6);
    Folder("out");
    ASSERT_EQ(Cli("convert clip.vrn -q -o out/").status, 0);
    // Same size, a different geometry in its header.
    std::vector<uint8_t> foreign = ReadBytes(work / "out/clip_000003.tif");
    // Changes one header byte while keeping the file's size, so a size check alone would accept
    // it.
    foreign[30] = 16;
    ASSERT_TRUE(WriteBytes((work / "out/clip_000003.tif").c_str(), foreign));
    fs::remove(work / "out/clip_000004.tif");
    // With one job, frames are handled in order. The run stops at the foreign frame 3, leaves it
    // untouched, and never writes the deleted frame 4.
    CliResult run = Cli("convert clip.vrn --skip-existing --jobs 1 -o out/");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvane-cli: clip.vrn: frame 3 (out/clip_000003.tif): a different file "
                       "already has this name\n");
    EXPECT_EQ(ReadBytes(work / "out/clip_000003.tif"), foreign);
    EXPECT_FALSE(fs::exists(work / "out/clip_000004.tif"));

    // 16-bit files are not the 8-bit files a resumed 8-bit run expects.
    fs::remove(work / "out/clip_000003.tif");
    run = Cli("convert clip.vrn --skip-existing --bits 8 -o out/");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("frame 0 (out/clip_000000.tif)"), std::string::npos) << run.err;
}

// 7 frames numbered from -500, and --first 2 keeps indices 2..6, which is 5 pages. Each depth, job
// count and BigTIFF choice must give the same pages as separate frame files.
TEST_F(BatchTest, StackPagesEqualTheFrameFiles) {
    Recording("clip.vrn", 7, 64, 16, -500);
    for (const std::string bits : {"16", "8"}) {
        for (const std::string extra : {"--jobs 1", "--jobs 3", "--bigtiff --jobs 2"}) {
            SCOPED_TRACE(bits + " " + extra);
            Folder("single");
            ASSERT_EQ(Cli("convert clip.vrn -q --first 2 --bits " + bits + " -o single/").status, 0);
            ASSERT_EQ(Cli("convert clip.vrn -q --stack --first 2 -o s.tif --bits " + bits + " " +
                          extra)
                          .status,
                      0);
            const std::vector<uint8_t> bytes = ReadBytes(work / "s.tif");
            ASSERT_GT(bytes.size(), 4u);
            // Byte 2 is the low byte of the TIFF version in a little-endian header: 42 for classic
            // TIFF, 43 for BigTIFF.
            EXPECT_EQ(bytes[2], extra.find("bigtiff") != std::string::npos ? 43 : 42);
            const std::vector<Page> pages = ReadStack(work / "s.tif");
            ASSERT_EQ(pages.size(), 5u);
            for (int i = 0; i < 5; ++i) {
                // The single-digit name pattern works because the indices here run only from 2 to
                // 6.
                const TiffImage single = ReadTiff(work / ("single/clip_00000" +
                                                          std::to_string(i + 2) + ".tif"));
                const Page& page = pages[static_cast<std::size_t>(i)];
                EXPECT_EQ(page.image.bits, single.bits);
                EXPECT_EQ(page.image.samples, single.samples) << "page " << i;
                // For example, page 0 is frame 2, recorded as 2 - 500 = -498.
                EXPECT_EQ(page.description, "frame=" + std::to_string(i + 2) +
                                                " recorded=" + std::to_string(i + 2 - 500));
                EXPECT_EQ(page.software.rfind("quorvane-cli ", 0), 0u) << page.software;
            }
            // Both outputs are removed so the next combination starts from an empty folder.
            fs::remove_all(work / "single");
            fs::remove(work / "s.tif");
        }
    }
}

TEST_F(BatchTest, NoPartialStackAfterAFailure) {
    const VornRecipe desc = TestRecording(32, 32, 8);
    std::vector<uint8_t> bytes = BuildVorn(desc, TestSource(desc));
    // The file is cut 7 bytes into frame 5, so frames 0..4 are whole and frame 5 is partial.
    bytes.resize(static_cast<std::size_t>(VornLayoutOf(desc).framPos + desc.FrameStride() * 5 + 7));
    ASSERT_TRUE(WriteBytes((work / "cut.vrn").c_str(), bytes));
    Folder("out");
    for (const char* jobs : {"1", "2"}) {
        // Neither the stack nor its manifest may remain after the failure, with one job or with
        // two.
        const CliResult run = Cli(std::string("convert cut.vrn --stack --manifest -o out/ --jobs ") + jobs);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quorvane-cli: cut.vrn: frame 5 (out/cut.tif): frame could not be read "
                           "whole\n");
        EXPECT_EQ(work.Files("out"), std::vector<std::string>{}) << jobs;
    }
    // -o inside a missing folder is a usage error, so the status is 2.
    EXPECT_EQ(Cli("convert cut.vrn --stack -o nowhere/x.tif").status, 2);

    Recording("clip.vrn", 400, 256, 256);
    // Interrupts a long stack run as soon as anything appears in `out`, which can only be the
    // stack being written. Afterwards `out` must be empty again.
    const int status =
        Interrupt({"convert", work / "clip.vrn", "--stack", "-o", work / "out/"}, "out", 1);
    EXPECT_EQ(status, 130);
    EXPECT_EQ(work.Files("out"), std::vector<std::string>{});
}

// The first run writes a 4-page stack. Resuming over it must write nothing, report the 4 pages as
// skipped and leave its modification time unchanged.
TEST_F(BatchTest, SkipExistingKeepsACompleteStackOnly) {
    Recording("clip.vrn", 4);
    ASSERT_EQ(Cli("convert clip.vrn -q --stack -o s.tif").status, 0);
    const auto written = fs::last_write_time(work / "s.tif");
    CliResult run = Cli("convert clip.vrn --stack --skip-existing -o s.tif");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("0 files, 0 bytes in "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(", 4 skipped"), std::string::npos) << run.out;
    EXPECT_EQ(fs::last_write_time(work / "s.tif"), written);
    // A stack of another range is not this run's stack.
    run = Cli("convert clip.vrn --stack --skip-existing --first 1 -o s.tif");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a different file already has this name"), std::string::npos);
}

// A stack that looks complete is kept only when every page holds its frame:
// one whose page 3 points past its end, or with a changed sample, is written
// again, and the manifest then vouches for the new file.
TEST_F(BatchTest, SkipExistingRewritesAStackItCannotProve) {
    Recording("clip.vrn", 5);
    ASSERT_EQ(Cli("convert clip.vrn -q --stack -o ref.tif").status, 0);
    const std::vector<uint8_t> good = ReadBytes(work / "ref.tif");
    // StackStrips lists the strip positions of the reference stack's pages; the assert expects one
    // strip on each of the 5 pages.
    const std::vector<StripPlace> strips = StackStrips(work / "ref.tif");
    ASSERT_EQ(strips.size(), 5u);
    // Page 3's StripOffsets entry: tag 273, LONG, one value.
    std::vector<uint8_t> past = good;
    const auto at = static_cast<uint32_t>(strips[3].offset);
    // The 12 bytes of a little-endian directory entry whose value is page 3's strip offset.
    // Searching for them finds that page's entry.
    const uint8_t entry[] = {0x11, 0x01, 4, 0, 1, 0, 0, 0, static_cast<uint8_t>(at),
                             static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at >> 16),
                             static_cast<uint8_t>(at >> 24)};
    const auto found = std::search(past.begin(), past.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(found, past.end());
    // The value field starts 8 bytes into the entry. It is set 64 bytes past the end of the file.
    PokeInt32(past, (found - past.begin()) + 8, static_cast<int32_t>(past.size() + 64), false);
    std::vector<uint8_t> changed = good;
    // Flips one bit 5 bytes into page 1's strip data, inside the samples.
    changed[strips[1].offset + 5] ^= 4;
    for (const auto& damaged : {past, changed}) {
        ASSERT_TRUE(WriteBytes((work / "s.tif").c_str(), damaged));
        const CliResult run = Cli("convert clip.vrn --stack --skip-existing --manifest -o s.tif");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("1 files, "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(", 0 written, 1 rewritten, 0 skipped\n"), std::string::npos)
            << run.out;
        // The rewritten stack must equal ref.tif byte for byte, so the output name does not appear
        // in the file's content.
        EXPECT_EQ(ReadBytes(work / "s.tif"), good);
        // The manifest sits next to the stack and is named after it without .tif.
        EXPECT_EQ(Cli("verify s.manifest.json").status, 0);
    }
}

TEST_F(BatchTest, ManifestHashesAndVerify) {
    Recording("clip.vrn", 4, 32, 32, 10);
    Folder("out");
    // -o out/shot is a name prefix: frames become shot_000000.tif and so on, and the manifest
    // becomes shot.manifest.json.
    ASSERT_EQ(Cli("convert clip.vrn -q --manifest --bits 8 -o out/shot").status, 0);
    ASSERT_EQ(Cli("convert clip.vrn -q --manifest --stack -o out/all.tif").status, 0);
    const std::string manifest = Text(work / "out/shot.manifest.json");
    EXPECT_NE(manifest.find("\"sha256\": \"" + Sha256Sum(work / "clip.vrn") + "\""),
              std::string::npos);
    // The recording was named relative to `work`, but the manifest must hold its absolute path.
    EXPECT_NE(manifest.find("\"path\": \"" + (work / "clip.vrn") + "\""), std::string::npos);
    EXPECT_NE(manifest.find("\"first-frame-number\": 10,"), std::string::npos);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "shot_00000" + std::to_string(i) + ".tif";
        // 1224 bytes for a 32 x 32 frame at 8 bits is 1024 bytes of samples plus 200 bytes of
        // header and tags. Frame i is recorded as 10 + i.
        EXPECT_NE(manifest.find("\"frame\": " + std::to_string(i) + ",\n      \"recorded\": " +
                                std::to_string(10 + i) + ",\n      \"name\": \"" + name +
                                "\",\n      \"size\": 1224,\n      \"sha256\": \"" +
                                Sha256Sum(work / ("out/" + name)) + "\""),
                  std::string::npos)
            << name;
    }
    EXPECT_NE(Text(work / "out/all.manifest.json")
                  .find("\"pages\": 4,\n      \"name\": \"all.tif\",\n      \"size\": " +
                        std::to_string(fs::file_size(work / "out/all.tif")) +
                        ",\n      \"sha256\": \"" + Sha256Sum(work / "out/all.tif") + "\""),
              std::string::npos);

    CliResult run = Cli("verify out/shot.manifest.json out/all.manifest.json");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<uint8_t> bytes = ReadBytes(work / "out/shot_000002.tif");
    // Byte 600 lies inside the 1224-byte file, so the size is kept and only the hash differs.
    bytes[600] ^= 1;
    ASSERT_TRUE(WriteBytes((work / "out/shot_000002.tif").c_str(), bytes));
    fs::remove(work / "out/shot_000003.tif");
    run = Cli("verify out/shot.manifest.json out/all.manifest.json");
    EXPECT_EQ(run.status, 1);
    // Problems are reported in manifest order. The intact stack manifest adds nothing to stderr.
    EXPECT_EQ(run.err, "quorvane-cli: out/shot_000002.tif: changed\n"
                       "quorvane-cli: out/shot_000003.tif: missing\n");
    // A missing manifest and a file that is not a manifest both fail with status 1.
    EXPECT_EQ(Cli("verify nothing.json").status, 1);
    EXPECT_EQ(Cli("verify clip.vrn").status, 1);
}

// A stack past 4 GiB turns BigTIFF by itself. The recording is sparse (its
// frames read as zeros); the stack itself needs 4.1 GiB of real disk space,
// so the test is skipped where the temporary folder has less than 6 GiB, and
// in sanitizer builds, where 4 GiB through an instrumented program take many
// minutes (the Release build runs it).
TEST_F(BatchTest, StackPastFourGiBIsBigTiff) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "4 GiB through the sanitizers takes too long";
#endif
    struct statvfs space {};
    if (statvfs(work.Path().c_str(), &space) != 0 ||
        static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize) < 6.0e9) {
        GTEST_SKIP() << "needs 6 GB free in " << work.Path();
    }
    VornRecipe desc = TestRecording(8192, 8192, 1);
    // 8192 x 8192 x 2 bytes is 128 MiB per frame, and 33 frames give 4224 MiB, just past the 4096
    // MiB limit.
    desc.lastFrameNo = 32; // 33 frames, 128 MiB each at 16 bits
    ASSERT_TRUE(WriteVorn((work / "big.vrn").c_str(), desc, [](int32_t, uint16_t*) {}));
    // Extending the file to the full length of 33 frames makes every frame readable; the added
    // bytes are the zeros the comment above relies on.
    fs::resize_file(work / "big.vrn",
                    static_cast<uintmax_t>(VornLayoutOf(desc).framPos + desc.FrameStride() * 33));
    const CliResult run = Cli("convert big.vrn -q --stack -o big.tif");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(fs::file_size(work / "big.tif"), uintmax_t{1} << 32);
    TIFF* tiff = TIFFOpen((work / "big.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    EXPECT_TRUE(TIFFIsBigTIFF(tiff));
    EXPECT_EQ(TIFFNumberOfDirectories(tiff), 33);
    TIFFClose(tiff);
}

TEST(StackLayout, BigTiffOnlyWhenOffsetsCouldPassFourGiB) {
    const int64_t page = int64_t{2048} * 2048 * 2; // 8 MiB
    // 500 pages of 8 MiB make 4000 MiB, under 4096 MiB. At 512 pages the samples reach exactly
    // 2^32 bytes, and that already counts as too big.
    EXPECT_FALSE(StackNeedsBigTiff(500, page));
    EXPECT_TRUE(StackNeedsBigTiff(512, page)); // exactly 4 GiB of samples
    EXPECT_FALSE(StackNeedsBigTiff(1, int64_t{1} << 31));
    // Here too the samples alone come to 2^24 x 256 = 2^32 bytes.
    EXPECT_TRUE(StackNeedsBigTiff(int64_t{1} << 24, 256)); // small pages, many tags
}

// The arguments 16, 8, 16 match the recording's geometry and the default 16 bits. Only the
// unchanged, complete file written by the CLI counts as Ours. Swapped geometry of the same size,
// another depth, a file one byte short and a directory are all Foreign, and only a missing path is
// Absent.
TEST(ExistingFrames, OnlyOurOwnCompleteFileCounts) {
    TempDir dir;
    const VornRecipe desc = TestRecording(16, 8, 1);
    ASSERT_TRUE(WriteVorn((dir / "r.vrn").c_str(), desc, TestSource(desc)));
    EXPECT_EQ(CheckExistingFrame(dir / "f.tif", 16, 8, 16), ExistingFile::Absent);
    ASSERT_EQ(std::system(("cd '" + dir.Path().string() + "' && '" QUORVANE_CLI_PATH
                           "' convert -q r.vrn -o f.tif")
                              .c_str()),
              0);
    // Converting one recording to -o f.tif yields f_000000.tif, not f.tif.
    const std::string file = dir / "f_000000.tif";
    EXPECT_EQ(CheckExistingFrame(file, 16, 8, 16), ExistingFile::Ours);
    EXPECT_EQ(CheckExistingFrame(file, 8, 16, 16), ExistingFile::Foreign); // same size
    EXPECT_EQ(CheckExistingFrame(file, 16, 8, 8), ExistingFile::Foreign);
    std::vector<uint8_t> bytes = ReadBytes(file);
    bytes.pop_back();
    ASSERT_TRUE(WriteBytes(file.c_str(), bytes));
    EXPECT_EQ(CheckExistingFrame(file, 16, 8, 16), ExistingFile::Foreign);
    fs::create_directory(dir / "d.tif");
    EXPECT_EQ(CheckExistingFrame(dir / "d.tif", 16, 8, 16), ExistingFile::Foreign);
}

} // namespace
