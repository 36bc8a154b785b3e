// SPDX-License-Identifier: BSD-3-Clause
// The time axis in the main window: Go to Trigger, the time pane, frames
// typed by number and time, the rate in Properties and the profile, and
// synchronised windows stepping together.
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/FrameBar.h"
#include "app/FrameNavigator.h"
#include "app/PropertiesDialog.h"
#include "app/RecordingRates.h"
#include "app/TimeAxis.h"
#include "app/TriggerMark.h"
#include "display/CVornView.h"
#include "recording/CVornDoc.h"
#include "recording/VornWriter.h"
#include "tests/gui_navigation/OpenShown.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Each test gets a fresh temporary directory and a new main frame from NewActiveFrame. The frame
// must be the active window, because Key sends its clicks to the active child's active view and
// would otherwise miss.
class TimeAxisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        f = NewActiveFrame();
        ASSERT_TRUE(f->isActiveWindow());
    }

    // Writes a 16 x 8 recording whose frame numbers start at firstNumber. Each frame's 128 samples
    // are (frame + i) % 1000, so neighbouring frames differ. Writing the same name again
    // overwrites the file, which the trigger test uses to change a recording in place.
    QString Write(const char* name, int32_t firstNumber, int32_t frames) {
        VornRecipe recipe;
        recipe.width = 16;
        recipe.height = 8;
        recipe.frameCount = frames;
        recipe.firstFrameNo = firstNumber;
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteVorn(QFile::encodeName(path).constData(), recipe,
                              [](int32_t frame, uint16_t* samples) {
                                  for (int i = 0; i < 128; ++i)
                                      samples[i] = static_cast<uint16_t>((frame + i) % 1000);
                              }));
        return path;
    }

    // Opens through the main frame and then waits until the document has a base title, which is
    // treated as the sign that loading has finished. OnIdle then runs once so the panes and
    // actions reflect the new active document before the test looks at them.
    CVornDoc* Open(const char* name, int32_t firstNumber, int32_t frames = 300) {
        EXPECT_TRUE(f->OpenDocumentFile(Write(name, firstNumber, frames)));
        CVornDoc* opened = f->GetActiveDocument();
        EXPECT_TRUE(opened &&
                    QTest::qWaitFor([opened] { return !opened->GetBaseTitle().empty(); }));
        f->OnIdle();
        return opened;
    }

    // Returns the zero-based frame index held by the reader, not the frame number. In a recording
    // numbered from -100, index 100 is number 0.
    static int Current(const CVornDoc* doc) { return doc->m_pReader->currentFrame; }
    TimeAxis* Time() const { return f->Time(); }
    QString Pane() const { return Time()->TimePane()->text(); }
    void Key(Qt::Key key) { QTest::keyClick(f->MDIGetActive()->GetActiveView(), key); }
    // The frame field takes an index ("12"), a number ("#-12") or a time with a unit ("1.5ms").
    // Return submits it the same way a user would.
    void Enter(const QString& text) {
        FrameBar* bar = f->Navigator()->Bar();
        bar->FrameNumber()->setText(text);
        QTest::keyClick(bar->FrameNumber(), Qt::Key_Return);
    }
    // Opens Properties, types into the two rate fields and presses OK.
    bool EnterRates(const QString& rate, const QString& fallback) {
        bool okEnabled = false;
        // The runner takes the place of showing the dialog: it fills both fields and accepts only
        // when OK is enabled. The result reports whether OK was enabled, so a refused rate returns
        // false. If the runner is never invoked, okEnabled stays false.
        f->Navigator()->SetDialogRunner([&](QDialog& dialog) {
            auto& properties = static_cast<PropertiesDialog&>(dialog);
            properties.RateField()->setText(rate);
            properties.DefaultRateField()->setText(fallback);
            QPushButton* ok =
                properties.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            okEnabled = ok && ok->isEnabled();
            if (okEnabled)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
        f->Navigator()->OnProperties();
        return okEnabled;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> f;
};

// The recording is numbered from -100 with 300 frames, so index 0 is #−100 and the trigger (#0) is
// index 100. "#-12" gives −12 + 100 = 88. A time is refused until a rate exists.
TEST_F(TimeAxisTest, TriggerKeyPaneAndFramesNamedThreeWays) {
    CVornDoc* doc = Open("pre.vrn", -100);
    // The pane prints a typographic minus (U+2212), while the field accepts an ASCII hyphen on
    // input.
    EXPECT_EQ(Pane(), QStringLiteral("#\u2212100"));
    EXPECT_EQ(Time()->GoToTriggerAction()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_T), QKeySequence(Qt::CTRL | Qt::Key_T)}));
    Key(Qt::Key_T);
    QApplication::processEvents();
    EXPECT_EQ(Current(doc), 100);
    EXPECT_EQ(Pane(), QStringLiteral("#0"));
    // The slider marks the trigger and names the frame under the cursor.
    const auto* mark = f->Navigator()->Bar()->Slider()->findChild<TriggerMark*>();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->ToolTipAt(mark->PositionOf(100)), QStringLiteral("Frame 100: #0"));
    EXPECT_EQ(mark->ValueAt(mark->PositionOf(37)), 37);

    Enter(QStringLiteral("#-12"));
    EXPECT_EQ(Current(doc), 88);
    Enter(QStringLiteral("-240us")); // no rate yet: refused and marked
    EXPECT_TRUE(f->Navigator()->Bar()->FrameNumberMarked());
    EXPECT_EQ(Current(doc), 88);

    ASSERT_TRUE(EnterRates(QStringLiteral("50k"), QString()));
    // At 50 kHz, frame #−12 lies at −12 / 50000 s = −240 µs, and the pane shows both forms.
    EXPECT_EQ(Pane(), QStringLiteral("#\u221212  \u2212240.0 \u00b5s"));
    Enter(QStringLiteral("1.5ms"));
    // At 50 kHz, 1.5 ms after the trigger is 75 frames, so the index is 100 + 75 = 175.
    EXPECT_EQ(Current(doc), 175);
    Enter(QStringLiteral("#200"));
    // Number 200 would be index 300, one past the last index 299, so the entry is refused.
    EXPECT_TRUE(f->Navigator()->Bar()->FrameNumberMarked());

    // Remembered for the file; a changed file no longer matches its entry.
    const QString path = QString::fromLocal8Bit(doc->GetPathName());
    EXPECT_EQ(ReadOwnRate(path), 50000.0);
    // Same path and same numbering, one frame more: only the file's contents change.
    Write("pre.vrn", -100, 301);
    EXPECT_EQ(ReadOwnRate(path), std::nullopt);
}

// Each refusal of the frame field names what was wrong in the user's
// language, and a second refusal replaces the first one's reason.
TEST_F(TimeAxisTest, FrameFieldRefusalsAreTranslated) {
    Open("pre.vrn", -100);
    // Each row gives the typed text and the reason expected in English and in Japanese. The ranges
    // follow from 300 frames numbered from -100: numbers #-100..#199 and indices 0..299.
    const struct {
        const char* typed;
        const char* english;
        const char* japanese;
    } cases[] = {
        {"#x", "'#x' is not a frame number: write it as #-476",
         "「#x」はﾌﾚｰﾑ番号ではありません: #-476 のように書いてください"},
        {"#500", "frame #500 lies outside the numbers #-100..#199",
         "ﾌﾚｰﾑ #500 は番号 #-100～#199 の範囲外です"},
        {"999", "frame 999 lies outside the frames 0..299", "ﾌﾚｰﾑ 999 はﾌﾚｰﾑ 0～299 の範囲外です"},
        {"%2 fast",
         "'%2 fast' is not a frame: give an index (12), a number (#-476) or a time (-240us)",
         "「%2 fast」はﾌﾚｰﾑではありません: ｲﾝﾃﾞｯｸｽ (12)、番号 (#-476) または時刻 (-240us) "
         "で指定してください"},
        {"1ms", "the time '1ms' needs the recording rate",
         "時刻「1ms」の指定には撮影速度が必要です"},
    };
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/quorvane_ja.qm")));
    // The first pass runs untranslated, the second with the Japanese catalogue installed. The
    // translator is removed after each pass, so later tests and the closing check run in English.
    for (const bool japanese : {false, true}) {
        if (japanese)
            QCoreApplication::installTranslator(&translator);
        for (const auto& row : cases) {
            Enter(QString::fromUtf8(row.typed));
            // Typing the same text twice makes the tooltip hold two lines, not three, which shows
            // that the reason line is replaced rather than appended.
            Enter(QString::fromUtf8(row.typed)); // the same refusal twice
            const QStringList tip =
                f->Navigator()->Bar()->FrameNumber()->toolTip().split(QLatin1Char('\n'));
            EXPECT_EQ(tip.size(), 2) << row.typed;
            EXPECT_EQ(tip.last().toStdString(), japanese ? row.japanese : row.english) << row.typed;
        }
        QCoreApplication::removeTranslator(&translator);
    }
    ASSERT_TRUE(EnterRates(QStringLiteral("50k"), QString()));
    Enter(QStringLiteral("1s"));
    const QString tip = f->Navigator()->Bar()->FrameNumber()->toolTip();
    EXPECT_EQ(tip.section(QLatin1Char('\n'), 1).toStdString(),
              "time 1.000 s lies outside the times -2.000 ms..3.980 ms");
}

// Text that is not a rate disables OK in either field, and a fallback of "0" is refused as well.
// After both refusals the document still has no rate.
TEST_F(TimeAxisTest, RateFieldsMarkTextThatIsNoRateAndSetTheDefault) {
    Open("a.vrn", -5);
    EXPECT_FALSE(EnterRates(QStringLiteral("fast"), QString()));
    EXPECT_FALSE(EnterRates(QString(), QStringLiteral("0")));
    EXPECT_EQ(Time()->RateOf(*f->GetActiveDocument()), std::nullopt);
    // Only the default field is filled here, so the value is saved as the default and not as this
    // file's own rate.
    ASSERT_TRUE(EnterRates(QString(), QStringLiteral("1k")));
    EXPECT_EQ(ReadDefaultRate(), 1000.0);
    // A recording opened later without a rate of its own takes the default.
    CVornDoc* later = Open("b.vrn", 0);
    EXPECT_EQ(Time()->RateOf(*later), 1000.0);
}

// Numbers 10..14 contain no #0, so there is no trigger frame. Go to Trigger is disabled, and
// calling it returns false and leaves the index at 0.
TEST_F(TimeAxisTest, NoTriggerFrameDisablesGoToTrigger) {
    CVornDoc* doc = Open("post.vrn", 10, 5);
    EXPECT_FALSE(Time()->GoToTriggerAction()->isEnabled());
    EXPECT_FALSE(Time()->GoToTrigger());
    EXPECT_EQ(Current(doc), 0);
}

// b (numbered from -50, 200 frames) is opened first and a (from -100, 300 frames) second, so a is
// active and receives the keys. Without rates, synchronised windows are matched by frame number:
// a's #0 is index 100 and b's #0 is index 50.
TEST_F(TimeAxisTest, SynchronizedWindowsStepTogether) {
    CVornDoc* second = Open("b.vrn", -50, 200);
    CVornDoc* first = Open("a.vrn", -100, 300);
    f->MdiArea()->tileSubWindows();
    EXPECT_FALSE(Time()->Synchronized());
    Time()->SetSynchronized(true);
    EXPECT_EQ(Current(second), 0); // number -100 lies before b: its first frame
    Key(Qt::Key_T);
    EXPECT_EQ(Current(first), 100);
    EXPECT_EQ(Current(second), 50);
    for (int step = 1; step <= 3; ++step) {
        Key(Qt::Key_Right);
        EXPECT_EQ(Current(first), 100 + step);
        EXPECT_EQ(Current(second), 50 + step);
    }
    // Before the second recording begins: its first frame.
    Key(Qt::Key_Home);
    EXPECT_EQ(Current(second), 0);
    // With every recording rated, by time: b at twice a's rate.
    Time()->SetRate(*first, 1000.0);
    Time()->SetRate(*second, 2000.0);
    Enter(QStringLiteral("#10"));
    EXPECT_EQ(Current(first), 110);
    // #10 is 10 ms in a at 1000 Hz. In b at 2000 Hz, 10 ms is 20 frames past #0, which is index 50
    // + 20 = 70.
    EXPECT_EQ(Current(second), 70); // 10 ms = b's number 20
    // Playback paces on the active window; the other follows every step.
    std::vector<int> followed;
    // A view attached to b that records b's index at each repaint. Its destructor detaches it
    // before the vector it writes to goes out of scope.
    struct Follower : CView {
        Follower(CVornDoc* watched, std::vector<int>& seen) : doc(watched), frames(seen) {
            SetDocument(watched);
        }
        ~Follower() override { SetDocument(nullptr); }
        void RepaintNow() override { frames.push_back(doc->m_pReader->currentFrame); }
        CVornDoc* doc;
        std::vector<int>& frames;
    } follower(second, followed);
    f->PlayFrames(first, 100, 104, 100);
    // Each 1 ms step of a is two frames of b at 2000 Hz, so b's indices advance by two from 50.
    EXPECT_EQ(followed, (std::vector<int>{50, 52, 54, 56})); // b at twice the rate
    // Off: the others stay.
    Time()->SetSynchronized(false);
    Key(Qt::Key_Right);
    EXPECT_EQ(Current(second), 56);
    // Turning synchronisation off also stores false under View/SynchronizeViews.
    EXPECT_FALSE(QSettings(QStringLiteral("Ostrel"), QStringLiteral("Quorvane"))
                     .value(QStringLiteral("View/SynchronizeViews"))
                     .toString()
                     .toInt());
}

} // namespace
