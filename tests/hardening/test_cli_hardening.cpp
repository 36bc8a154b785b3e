// SPDX-License-Identifier: BSD-3-Clause
// quorvane-cli end to end: special files in and out, links at frame names,
// interruption by signals, leftover temporaries, frames independent of the
// job count, the correction warning, and names printed safely.
#include "HardeningSupport.h"
#include "ProcessRunner.h"

#include "cli/Escape.h"

#include <csignal>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Runs that exceed this limit come back with timedOut set instead of hanging the suite.
constexpr double kLimit = 60; // seconds; every run here takes well under one

// Puts the program path first, so callers pass only what follows it: Cli({"info", "a.vrn"}) runs
// the program with "info a.vrn".
ProcessResult Cli(const std::vector<std::string>& args, double limit = kLimit) {
    std::vector<std::string> argv{QUORVANE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, limit);
}

// Indices of the "x_NNNNNN.tif" files in `dir`, sorted, and whether the
// folder holds anything else.
std::vector<int> FrameFiles(const fs::path& dir, bool* other = nullptr) {
    // A name counts as a frame only at exactly 12 characters, "x_" plus six digits plus ".tif".
    // For example, "x_000042.tif" yields 42, while a temporary such as ".x_000003.tif.abcdef"
    // fails the size check and sets *other.
    std::vector<int> indices;
    for (const std::string& name : ListDir(dir)) {
        if (name.size() == 12 && name.rfind("x_", 0) == 0 && name.substr(8) == ".tif") {
            indices.push_back(std::stoi(name.substr(2, 6)));
        } else if (other != nullptr) {
            *other = true;
        }
    }
    // The order is whatever ListDir returns; the signal test relies on it being sorted when it
    // compares entry k with k.
    return indices;
}

class CliHardening : public ::testing::Test {
protected:
    // Runs before every test, so each case starts with default signal handling and an empty output
    // folder.
    void SetUp() override {
        // Signals ignored by whoever started the tests would stay ignored in
        // the program under test.
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(sig, SIG_DFL);
        }
        // `out` lies inside the temporary `dir`, so it disappears with it; nothing else creates
        // it.
        fs::create_directory(out);
    }
    // The recording goes into `dir`, not `out`, so listings of `out` see only what the program
    // wrote. EXPECT_TRUE is used because ASSERT cannot return from a function that returns a
    // value.
    std::string Recording(const std::string& name, int frames, int width = 32, int height = 32) {
        VornRecipe desc;
        desc.width = width;
        desc.height = height;
        desc.frameCount = frames;
        const std::string path = (dir / name).string();
        EXPECT_TRUE(WriteVorn(path.c_str(), desc));
        return path;
    }
    // The program derives frame names from this base by appending _NNNNNN.tif, as the listings
    // below expect (x becomes x_000000.tif and so on).
    std::string Out(const std::string& base = "x") const { return (out / base).string(); }

    TempDir dir;
    // Built from `dir`, which must stay declared first because members are initialised in
    // declaration order.
    fs::path out = dir / "out";
};

} // namespace

// Opening a FIFO for reading would block until a writer appears, so a timeout here would mean the
// program opened it instead of refusing it.
TEST_F(CliHardening, FifoAsRecordingOrFrameNameNeverBlocks) {
    ASSERT_TRUE(MakeFifo(dir / "fifo.vrn"));
    for (const char* command : {"info", "convert"}) {
        const ProcessResult run = Cli({command, (dir / "fifo.vrn").string()});
        EXPECT_FALSE(run.timedOut) << command;
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }

    const ProcessResult demo = Cli({"demo", (dir / "fifo.vrn").string(), "--frames", "1"});
    EXPECT_FALSE(demo.timedOut);
    EXPECT_EQ(demo.exitCode, 1) << demo.Describe();
    EXPECT_NE(demo.err.find("not a regular file"), std::string::npos) << demo.err;

    // The FIFO sits at frame 2's output name. The conversion must write frames 0 and 1, fail on
    // frame 2 and leave the FIFO in place. The second pass with two jobs finds frames 0 and 1
    // already present, so the listing is the same.
    const std::string clip = Recording("clip.vrn", 6);
    ASSERT_TRUE(MakeFifo(out / "x_000002.tif"));
    for (const char* jobs : {"1", "2"}) {
        const ProcessResult run = Cli({"convert", clip, "-o", Out(), "--jobs", jobs});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        EXPECT_NE(run.err.find(": frame 2 ("), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
        EXPECT_EQ(ListDir(out),
                  (std::vector<std::string>{"x_000000.tif", "x_000001.tif", "x_000002.tif"}));
        EXPECT_TRUE(fs::is_fifo(out / "x_000002.tif"));
    }
}

// One link points at a file outside the output folder and one at /dev/null. Writing through either
// would damage the target or lose the frame.
TEST_F(CliHardening, ALinkAtAFrameNameIsReplacedNotFollowed) {
    const std::string clip = Recording("clip.vrn", 3);
    fs::create_directory(dir / "elsewhere");
    const fs::path victim = dir / "elsewhere" / "important.txt";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, out / "x_000001.tif");
    fs::create_symlink("/dev/null", out / "x_000002.tif");
    const ProcessResult run = Cli({"convert", clip, "-o", Out()});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    // The file the link pointed at still holds its text, so the link target was never opened for
    // writing.
    EXPECT_EQ(FileText(victim), "keep me");
    for (const int i : {0, 1, 2}) {
        const fs::path frame = out / ("x_00000" + std::to_string(i) + ".tif");
        // symlink_status does not follow links, so this holds only if the link itself was replaced
        // by a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(frame))) << i;
        // 200 header bytes plus two bytes per sample: 200 + 2 * 32 * 32 = 2248.
        EXPECT_EQ(fs::file_size(frame), 200u + 2 * 32 * 32) << i;
    }
}

// Interrupts a conversion of 400 frames while it runs: the program is stopped
// as soon as its first frame file exists, signalled, and let go on.
ProcessResult Interrupt(const std::string& clip, const std::string& output, const char* jobs,
                        int sig, bool twice) {
    // --bits 8 makes each frame 200 + width * height bytes, which the signal test checks.
    ChildProcess child(
        {QUORVANE_CLI_PATH, "convert", clip, "-o", output, "--bits", "8", "--jobs", jobs});
    const fs::path first = fs::path(output).parent_path() / "x_000000.tif";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The wait also ends if the child exits or 30 seconds pass, so a fast run or a hung start
    // cannot stall the test here.
    while (!fs::exists(first) && child.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A stopped process keeps the signal pending until SIGCONT, so it lands only once the program
    // resumes, in the middle of its writing.
    child.Signal(SIGSTOP);
    child.Signal(sig);
    child.Signal(SIGCONT);
    // The second signal follows 300 microseconds later, while the program may still be handling
    // the first.
    if (twice) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        child.Signal(sig);
    }
    return child.Wait(kLimit);
}

// 400 frames of 256 x 128 make the run long enough to catch. The cases cover each signal, one and
// two jobs, and a repeated SIGINT.
TEST_F(CliHardening, SignalsLeaveAContiguousRunOfCompleteFilesAndEndByTheSignal) {
    const std::string clip = Recording("clip.vrn", 400, 256, 128);
    struct Case {
        int sig;
        bool twice;
        const char* jobs;
    };
    for (const Case c :
         {Case{SIGTERM, false, "1"}, Case{SIGTERM, false, "2"}, Case{SIGINT, true, "1"},
          Case{SIGINT, true, "2"}, Case{SIGHUP, false, "2"}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.twice ? " twice" : "") + ", jobs " +
                     c.jobs);
        fs::remove_all(out);
        fs::create_directory(out);
        const ProcessResult run = Interrupt(clip, Out(), c.jobs, c.sig, c.twice);
        ASSERT_FALSE(run.timedOut);
        // GTEST_SKIP returns from the whole test, so the remaining cases do not run either.
        if (run.exitCode == 0) {
            GTEST_SKIP() << "the run ended before the signal arrived";
        }
        // run.signal must be the signal sent, meaning the program ended by that signal rather than
        // by a plain exit code.
        EXPECT_EQ(run.signal, c.sig) << run.Describe();
        bool other = false;
        const std::vector<int> frames = FrameFiles(out, &other);
        EXPECT_FALSE(other) << "temporaries left: " << ::testing::PrintToString(ListDir(out));
        ASSERT_FALSE(frames.empty());
        EXPECT_LT(frames.size(), 400u);
        for (size_t k = 0; k < frames.size(); ++k) {
            // The frames must form a run from 0 with no holes: with files 0, 1 and 3, k = 2 meets
            // 3 and fails.
            ASSERT_EQ(frames[k], static_cast<int>(k)) << "gap before frame " << frames[k];
            char name[32];
            std::snprintf(name, sizeof name, "x_%06d.tif", frames[k]);
            // Each 8-bit frame must be complete: 200 + 256 * 128 = 32968 bytes.
            EXPECT_EQ(fs::file_size(out / name), 200u + 256 * 128) << name;
        }
        // With five files the expected text is "interrupted; frames 0..4 written".
        const std::string said =
            "interrupted; frames 0.." + std::to_string(frames.size() - 1) + " written\n";
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    }
}

TEST_F(CliHardening, AnInterruptedDemoLeavesNoTemporaryAndEndsByTheSignal) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove_all(out);
        fs::create_directory(out);
        // 3000 frames of 512 x 512 keep the demo writing long enough to be interrupted.
        ChildProcess child({QUORVANE_CLI_PATH, "demo", Out("demo.vrn"), "--frames", "3000",
                            "--size", "512x512"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The loop waits until anything appears in the folder, meaning the program has started
        // writing its output.
        while (ListDir(out).empty() && child.Running() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        child.Signal(SIGSTOP);
        child.Signal(sig);
        child.Signal(SIGCONT);
        const ProcessResult run = child.Wait(kLimit);
        ASSERT_FALSE(run.timedOut);
        if (run.exitCode == 0) {
            GTEST_SKIP() << "the demo was written before the signal arrived";
        }
        EXPECT_EQ(run.signal, sig) << run.Describe();
        // After the signal the folder must be empty again: no partial demo file and no temporary.
        EXPECT_EQ(ListDir(out), std::vector<std::string>{});
        EXPECT_NE(run.err.find("interrupted; nothing written"), std::string::npos) << run.err;
    }
}

// Only ".x_000003.tif.abcDEF" may be removed. It is a dot, then the name of frame 3 (inside the
// written range 0..4), then a six-character suffix. The others differ in suffix length, base name,
// frame index (9 lies outside the range) or index width, so they must be kept.
TEST_F(CliHardening, LeftoverTemporariesOfTheFramesToWriteAreRemoved) {
    const std::string clip = Recording("clip.vrn", 5);
    for (const char* name : {".x_000003.tif.abcDEF", ".x_000003.tif.abc", ".y_000003.tif.abcdef",
                             ".x_000009.tif.abcdef", ".x_03.tif.abcdef"}) {
        std::ofstream(out / name) << "partial";
    }
    const ProcessResult run = Cli({"convert", clip, "-o", Out(), "--last", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(ListDir(out), (std::vector<std::string>{
                                ".x_000003.tif.abc", ".x_000009.tif.abcdef", ".x_03.tif.abcdef",
                                ".y_000003.tif.abcdef", "x_000000.tif", "x_000001.tif",
                                "x_000002.tif", "x_000003.tif", "x_000004.tif"}));
}

// SevenByNineCorrected frames have 7 * 9 = 63 samples, so each 16-bit file is 200 + 2 * 63 = 326
// bytes. The frames must not depend on how the work is split or on where the range starts.
TEST_F(CliHardening, CorrectedSevenByNineFramesAreTheSameForEveryJobCountAndRange) {
    const std::string clip = (dir / "s.vrn").string();
    ASSERT_TRUE(WriteVorn(clip.c_str(), SevenByNineCorrected(10)));
    for (const char* jobs : {"1", "2", "3"}) {
        fs::create_directory(dir / jobs);
        const ProcessResult run =
            Cli({"convert", clip, "-o", (dir / jobs / "x").string(), "--jobs", jobs});
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
    }
    // --first 5 --last 5 writes only x_000005.tif into "single", so only i == 5 is compared there.
    fs::create_directory(dir / "single");
    ASSERT_EQ(
        Cli({"convert", clip, "-o", (dir / "single/x").string(), "--first", "5", "--last", "5"})
            .exitCode,
        0);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "x_%06d.tif", i);
        const std::vector<uint8_t> one = FileBytes(dir / "1" / name);
        ASSERT_EQ(one.size(), 200u + 2 * 63) << name;
        EXPECT_EQ(FileBytes(dir / "2" / name), one) << name;
        EXPECT_EQ(FileBytes(dir / "3" / name), one) << name;
        if (i == 5) {
            EXPECT_EQ(FileBytes(dir / "single" / name), one);
        }
    }
}

// Kind 3 with 16 x 16 maps marks a correction the program reports as not applied.
TEST_F(CliHardening, CorrectionNotAppliedIsOneWarningLine) {
    VornRecipe desc;
    desc.correction.kind = 3;
    desc.correction.mapWidth = 16;
    desc.correction.mapHeight = 16;
    desc.correction.offsets.assign(256, 1);
    const std::string shot = (dir / "shot.vrn").string();
    ASSERT_TRUE(WriteVorn(shot.c_str(), desc));
    // --quiet still lets this warning through: stderr must hold exactly this one line, while frame
    // 0 is still written.
    const ProcessResult run = Cli({"convert", shot, "-o", Out(), "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.err, "quorvane-cli: " + shot +
                           ": fixed-pattern correction not applied: maps smaller than the frame\n");
    EXPECT_EQ(FrameFiles(out), std::vector<int>{0});
    // A recording without a correction, or with one applied, says nothing.
    EXPECT_EQ(Cli({"convert", Recording("plain.vrn", 1), "-o", Out("p"), "--quiet"}).err, "");
}

// The file is cut 100 bytes into frame 0 of a 2048 x 2048 recording, far short of one frame.
TEST_F(CliHardening, InfoRefusesWhatConvertRefusesWithTheSameReason) {
    // 2048 x 2048 frames in a file that ends inside frame 0.
    VornRecipe desc;
    desc.width = 2048;
    desc.height = 2048;
    std::vector<uint8_t> bytes = BuildVorn(desc);
    bytes.resize(static_cast<size_t>(VornLayoutOf(desc).framPos) + 100);
    const std::string cut = (dir / "cut.vrn").string();
    ASSERT_TRUE(WriteBytes(cut.c_str(), bytes));
    const ProcessResult info = Cli({"info", cut});
    const ProcessResult convert = Cli({"convert", cut, "-o", Out()});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_EQ(info.err,
              "quorvane-cli: cannot open " + cut + ": file too short for its frame size\n");
    // Both commands must give the same text, so info cannot accept a file that convert refuses.
    EXPECT_EQ(convert.err, info.err);
}

TEST_F(CliHardening, ControlCharactersInNamesAreEscaped) {
    // The name contains ESC and BEL, which a terminal would act on if printed raw. The expected
    // output shows them as \x1b and \x07.
    const std::string evil = (dir / "bad\x1b]0;owned\x07name.vrn").string();
    const std::string shown = (dir / "bad\\x1b]0;owned\\x07name.vrn").string();
    for (const ProcessResult& run :
         {Cli({"info", evil}), Cli({"convert", evil}), Cli({"info", evil, "--bogus\x1b[2J"})}) {
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
    }
    EXPECT_EQ(Cli({"info", evil}).err,
              "quorvane-cli: cannot open " + shown + ": No such file or directory\n");
    // The same name as a real recording converts; its frame names in a
    // failure are escaped too.
    ASSERT_TRUE(WriteVorn(evil.c_str(), VornRecipe{}));
    // A folder at frame 0's name makes writing that frame fail, so the error message has to print
    // the escaped frame name.
    fs::create_directory(out / "x\x1b[1m_000000.tif");
    const ProcessResult run = Cli({"convert", evil, "-o", Out("x\x1b[1m")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("x\\x1b[1m_000000.tif): cannot write the file: a folder has that name"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

TEST(CliEscaping, PrintableNamesAndJsonStrings) {
    // Control bytes and DEL become \xNN, so tab becomes \x09 and newline \x0a.
    EXPECT_EQ(PrintableName("plain name.vrn"), "plain name.vrn");
    EXPECT_EQ(PrintableName("a\x1b[31mb\tc\nd\x7f"), "a\\x1b[31mb\\x09c\\x0ad\\x7f");
    // With the second argument true, a newline is kept as it is.
    EXPECT_EQ(PrintableName("line\n", true), "line\n");
    // A C1 control encoded in UTF-8 is escaped byte by byte, while ordinary multibyte UTF-8 such
    // as the next line passes unchanged.
    EXPECT_EQ(PrintableName("\xc2\x9b"
                            "2J"),
              "\\xc2\\x9b2J"); // C1 CSI in UTF-8
    EXPECT_EQ(PrintableName("caf\xc3\xa9 \xe5\xbd\xb1"), "caf\xc3\xa9 \xe5\xbd\xb1");

    // The result carries its surrounding quotes, and quote and backslash get a backslash in front.
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString("\x01\x1b\x1f\x7f"), "\"\\u0001\\u001b\\u001f\\u007f\"");
    EXPECT_EQ(JsonString("\xc2\x9b"), "\"\\u009b\"");
    EXPECT_EQ(JsonString("caf\xc3\xa9 \xf0\x9f\x8e\xa5"), "\"caf\xc3\xa9 \xf0\x9f\x8e\xa5\"");
    // Bytes that are not UTF-8 cannot appear in JSON text.
    EXPECT_EQ(JsonString("\xff"), "\"\\ufffd\"");
    // Invalid input yields one U+FFFD per byte consumed: a cut lead byte gives one, a two-byte
    // overlong form two, and an encoded surrogate three.
    EXPECT_EQ(JsonString("\xc3"), "\"\\ufffd\"");                       // cut sequence
    EXPECT_EQ(JsonString("\xc0\xaf"), "\"\\ufffd\\ufffd\"");            // overlong
    EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\""); // surrogate
}
