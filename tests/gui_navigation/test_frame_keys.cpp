// SPDX-License-Identifier: BSD-3-Clause
// The keyboard in the main window: stepping around frames that cannot be
// read, the frame keys from every control of the frame bar, the zoom and
// window keys, and the conversion bar in a narrow window.
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/ConversionBar.h"
#include "app/FrameBar.h"
#include "app/FrameNavigator.h"
#include "app/PropertiesDialog.h"
#include "display/CVornView.h"
#include "recording/CVornDoc.h"
#include "recording/VornWriter.h"
#include "tests/gui_navigation/OpenShown.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Tests the keyboard in the main window against a recording whose header declares 30 frames while
// only 15 are stored, so frames 15 to 29 cannot be read. The fixture writes that file and opens it
// in a fresh active main frame, giving the view the focus. Tests then press keys and read the
// frame bar's field, its unreadable mark and the reader's current frame. They cover frame stepping
// across unreadable frames, frame keys from each frame bar control, Escape aborting a conversion,
// zoom and window keys, the system menu's close keys, and the conversion bar's layout at several
// widths. Modal dialogs are replaced by runner callbacks so tests never block.
constexpr int kStored = 15;   // complete frames in the file
constexpr int kDeclared = 30; // frames the header declares

class FrameKeys : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        f = NewActiveFrame();
        // The keyboard tests need the frame to be the active window so key events reach its
        // widgets.
        ASSERT_TRUE(f->isActiveWindow());
        doc = Open(QStringLiteral("cut.vrn"));
        ASSERT_TRUE(doc);
        // Keys sent by the tests start from the view, where the frame keys apply.
        View()->setFocus();
    }

    CVornDoc* Open(const QString& name) {
        VornRecipe recipe;
        recipe.width = 16;
        recipe.height = 8;
        recipe.frameCount = kStored;
        // The header declares frames up to 29 while only 15 are written, so frames 15 to 29 are
        // declared but cannot be read.
        recipe.lastFrameNo = kDeclared - 1;
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteVorn(QFile::encodeName(path).constData(), recipe,
                              [](int32_t frame, uint16_t* s) {
                                  for (int i = 0; i < 16 * 8; ++i)
                                      s[i] = static_cast<uint16_t>(frame * 10 + i);
                              }));
        return OpenShown(*f, path);
    }

    FrameNavigator* Nav() const { return f->Navigator(); }
    FrameBar* Bar() const { return Nav()->Bar(); }
    CVornView* View() const { return f->MDIGetActive()->GetActiveView(); }
    // Reads -2 while an unreadable frame is selected, as the stepping test expects.
    int Shown() const { return doc->m_pReader->currentFrame; }
    QString Field() const { return Bar()->FrameNumber()->text(); }
    void Enter(const QString& text) {
        Bar()->FrameNumber()->setFocus();
        // Selecting the whole field first makes the typed text replace the current number rather
        // than add to it.
        Bar()->FrameNumber()->selectAll();
        QTest::keyClicks(Bar()->FrameNumber(), text);
        QTest::keyClick(Bar()->FrameNumber(), Qt::Key_Return);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> f;
    CVornDoc* doc = nullptr;
};

TEST_F(FrameKeys, SteppingGoesOnFromAFrameThatCannotBeRead) {
    // Frame 14 is the last stored frame, so one step to the right lands on an unreadable one.
    Enter(QStringLiteral("14"));
    ASSERT_EQ(Shown(), 14);
    const struct {
        Qt::Key key;
        int field;     // the frame the bar names
        bool readable; // and whether it is shown
    } steps[] = {
        {Qt::Key_Right, 15, false},   {Qt::Key_Right, 16, false}, {Qt::Key_Left, 15, false},
        {Qt::Key_Left, 14, true},     {Qt::Key_End, 29, false},   {Qt::Key_PageUp, 19, false},
        {Qt::Key_PageUp, 9, true},    {Qt::Key_PageDown, 19, false}, {Qt::Key_Home, 0, true},
    };
    for (const auto& step : steps) {
        QTest::keyClick(View(), step.key);
        SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.field);
        EXPECT_EQ(Field(), QString::number(step.field));
        EXPECT_EQ(Bar()->FrameNumberUnreadable(), !step.readable);
        // When a frame cannot be read, the bar still names it but the reader shows nothing.
        EXPECT_EQ(Shown(), step.readable ? step.field : -2);
        if (!step.readable) {
            EXPECT_EQ(f->StatusLine(), QStringLiteral("Frame %1 cannot be read: the file ends "
                                                      "inside it")
                                           .arg(step.field));
        }
    }
    // Properties of an unreadable frame say so instead of showing stale figures.
    QTest::keyClick(View(), Qt::Key_End);
    QString caption;
    bool histogramShown = true;
    // The runner stands in for the Properties dialog's exec and reads its caption and histogram
    // before accepting.
    Nav()->SetDialogRunner([&](QDialog& dialog) {
        caption = dialog.findChild<QLabel*>(QStringLiteral("IDC_HISTOGRAM_CAPTION"))->text();
        histogramShown = !static_cast<PropertiesDialog&>(dialog).Histogram()->isHidden();
        return int(QDialog::Accepted);
    });
    Nav()->PropertiesAction()->trigger();
    EXPECT_EQ(caption, QStringLiteral("Frame 29 cannot be read: the file ends inside it"));
    EXPECT_FALSE(histogramShown);
    // A number outside the recording is refused, and the tip says what is not.
    Enter(QStringLiteral("31"));
    // The declared frames run from 0 to 29, so 31 is out of range; the field is marked and its tip
    // gives the valid range.
    EXPECT_TRUE(Bar()->FrameNumberMarked());
    EXPECT_TRUE(Bar()->FrameNumber()->toolTip().contains(QStringLiteral("0 to 29")));
}

TEST_F(FrameKeys, EveryFrameBarControlGivesTheFrameKeysToTheFrame) {
    const struct {
        const char* what;
        std::function<void(FrameKeys&)> act; // leaves the keyboard somewhere in the bar
        bool viewFocused;                     // the view has it back
    } cases[] = {
        {"Go to Frame, a number, Enter",
         [](FrameKeys& t) {
             t.Nav()->GoToFrameAction()->trigger();
             QTest::keyClicks(t.Bar()->FrameNumber(), QStringLiteral("5"));
             QTest::keyClick(t.Bar()->FrameNumber(), Qt::Key_Return);
         },
         true},
        {"a rate chosen from the list",
         [](FrameKeys& t) {
             QComboBox* speed = t.Bar()->Speed();
             speed->setFocus();
             // Emits the combo box's activated signal directly, as if item 3 had been picked from
             // the list.
             speed->activated(3);
         },
         true},
        {"Escape in the frame field",
         [](FrameKeys& t) {
             t.Bar()->FocusFrameNumber();
             QTest::keyClicks(t.Bar()->FrameNumber(), QStringLiteral("77"));
             QTest::keyClick(t.Bar()->FrameNumber(), Qt::Key_Escape);
         },
         true},
        {"Escape in the rate field",
         [](FrameKeys& t) {
             t.Bar()->Speed()->lineEdit()->setFocus();
             QTest::keyClicks(t.Bar()->Speed()->lineEdit(), QStringLiteral("3"));
             QTest::keyClick(t.Bar()->Speed()->lineEdit(), Qt::Key_Escape);
         },
         true},
        {"the slider clicked", [](FrameKeys& t) { t.Bar()->Slider()->setFocus(); }, false},
        {"the loop box", [](FrameKeys& t) { t.Bar()->LoopBox()->setFocus(); }, false},
        {"the step button", [](FrameKeys& t) { t.Bar()->ForwardButton()->setFocus(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        View()->setFocus();
        // Each case starts from frame 0, and the rate is recorded so the rate-field case can show
        // its typed text was dropped.
        QTest::keyClick(View(), Qt::Key_Home);
        const int rate = Nav()->Rate();
        c.act(*this);
        // Lets any queued focus change settle before the focus widget is read.
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        // Completing an entry hands the focus back to the view. Focus on the slider, loop box or
        // step button stays there, but the frame keys must still work from it.
        EXPECT_EQ(focus == View(), c.viewFocused) << (focus ? focus->metaObject()->className() : "");
        const int from = Field().toInt();
        // The keys act on the frame, in the view's directions.
        QTest::keyClick(focus, Qt::Key_PageDown);
        // From frame 0: PageDown gives 10, Right gives 11, and PageUp brings it back to 1.
        EXPECT_EQ(Field().toInt(), from + 10);
        QTest::keyClick(focus, Qt::Key_Right);
        EXPECT_EQ(Field().toInt(), from + 11);
        QTest::keyClick(focus, Qt::Key_PageUp);
        EXPECT_EQ(Shown(), from + 1);
        QTest::keyClick(focus, Qt::Key_Home);
        EXPECT_EQ(Shown(), 0);
        EXPECT_EQ(Field(), QStringLiteral("0"));
        if (std::string(c.what).find("rate field") != std::string::npos) {
            EXPECT_EQ(Nav()->Rate(), rate); // typed text dropped
        }
    }
    // A field being edited keeps the cursor keys.
    Bar()->FocusFrameNumber();
    // Typing without Return leaves the shown frame at 0, where the last case's Home put it.
    QTest::keyClicks(Bar()->FrameNumber(), QStringLiteral("12"));
    QTest::keyClick(Bar()->FrameNumber(), Qt::Key_Left);
    QTest::keyClick(Bar()->FrameNumber(), Qt::Key_Home);
    EXPECT_EQ(Shown(), 0);
    // Home moves the field's cursor to the start instead of jumping to frame 0.
    EXPECT_EQ(Bar()->FrameNumber()->cursorPosition(), 0);
}

TEST_F(FrameKeys, EscapeAbortsAConversionWhereverTheKeyboardIs) {
    // The save dialog is replaced so the conversion writes numbered out_NNNNNN.tif files into the
    // temporary folder.
    f->SetSaveDialog([this](QWidget*, const QString&) { return m_dir.filePath("out.tif"); });
    f->DlgBar()->SetControlText(IDC_START_FRAME, QStringLiteral("2"));
    f->DlgBar()->SetControlText(IDC_END_FRAME, QStringLiteral("12"));
    f->OnIdle();
    // Escape must abort the run whether the view or the Abort button holds the focus.
    for (QWidget* focus : {static_cast<QWidget*>(View()), f->DlgBar()->Control(IDC_ABORT)}) {
        focus->setFocus();
        // Pressed once the first frame is written, while the run pumps events.
        QTimer::singleShot(0, f.get(), [focus] { QTest::keyClick(focus, Qt::Key_Escape); });
        f->OnConvert();
        EXPECT_EQ(f->StatusLine(), QStringLiteral("Aborted after frame 2"));
        // Only the first frame of the range, frame 2, was written before the abort.
        EXPECT_TRUE(QFile::exists(m_dir.filePath("out_000002.tif")));
        EXPECT_FALSE(QFile::exists(m_dir.filePath("out_000003.tif")));
        EXPECT_FALSE(f->m_bBusy);
        // Removing the kept file lets the next pass check its own output from a clean folder.
        QFile::remove(m_dir.filePath("out_000002.tif"));
    }
}

TEST_F(FrameKeys, ZoomAndWindowKeys) {
    const struct {
        QKeyCombination key;
        bool fit;
        int level;
    } keys[] = {
        {Qt::CTRL | Qt::Key_1, false, 0},     {Qt::CTRL | Qt::Key_Equal, false, 1},
        {Qt::CTRL | Qt::Key_Plus, false, 2},  {Qt::CTRL | Qt::Key_Minus, false, 1},
        {Qt::CTRL | Qt::Key_0, true, 1},
    };
    for (const auto& k : keys) {
        // Ctrl+1 gives actual size at level 0, Ctrl+= and Ctrl++ each zoom in by one level, Ctrl+-
        // zooms out by one, and Ctrl+0 switches to fit, where the level is not checked.
        QTest::keyClick(View(), k.key.key(), k.key.keyboardModifiers());
        EXPECT_EQ(View()->Zoom().IsFit(), k.fit) << QKeySequence(k.key).toString().toStdString();
        if (!k.fit) {
            EXPECT_EQ(View()->Zoom().Level(), k.level);
        }
    }
    // Zoom In and Zoom Out end at 32 and 1/16.
    QList<QAction*> zoom = Nav()->ZoomActions(); // Fit, Actual Size, Zoom In, Zoom Out
    for (const int step : {2, 3}) {
        // Each action is triggered until it disables itself, with twenty tries as a ceiling.
        for (int i = 0; i < 20 && zoom[step]->isEnabled(); ++i)
            zoom[step]->trigger();
        // Level 5 is 2^5 = 32× and level -4 is 2^-4 = 1/16, the limits named above.
        EXPECT_EQ(View()->Zoom().Level(), step == 2 ? 5 : -4);
    }

    // The Open dialog starts in the active recording's folder.
    EXPECT_EQ(QDir(f->OpenDialogFolder()), QDir(m_dir.path()));
    // Ctrl+Tab and Ctrl+Shift+Tab switch windows, Ctrl+F4 and Ctrl+W close one.
    CVornDoc* second = Open(QStringLiteral("second.vrn"));
    ASSERT_NE(second, doc);
    // With the second window active, the next window wraps back to the first.
    QTest::keyClick(View(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f->GetActiveDocument(), doc);
    QTest::keyClick(View(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f->GetActiveDocument(), second);
    // Ctrl+F6 and Ctrl+Shift+F6 as well, as in every MDI program.
    QTest::keyClick(View(), Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(f->GetActiveDocument(), doc);
    QTest::keyClick(View(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f->GetActiveDocument(), second);
    for (const QKeyCombination close : {Qt::CTRL | Qt::Key_F4, Qt::CTRL | Qt::Key_W}) {
        const qsizetype before = f->MdiArea()->subWindowList().size();
        QTest::keyClick(View(), close.key(), close.keyboardModifiers());
        QApplication::processEvents();
        // Each close key must close exactly one window.
        EXPECT_EQ(f->MdiArea()->subWindowList().size(), before - 1);
        // Stops once no window is left to receive the next key.
        if (!f->MDIGetActive())
            break;
    }
}

// A window's system menu gives up whichever of the main window's close keys
// the platform put on it (Ctrl+W alone on X11), and keeps the rest.
TEST(ChildFrameKeys, TheSystemMenuGivesUpTheMainWindowsCloseKeys) {
    const QKeySequence f4(Qt::CTRL | Qt::Key_F4), w(Qt::CTRL | Qt::Key_W), m(Qt::CTRL | Qt::Key_M);
    const struct {
        QList<QKeySequence> before;
        QList<QKeySequence> after;
    } cases[] = {
        {{w}, {}}, {{f4}, {}}, {{f4, w}, {}}, {{m}, {m}}, {{w, m}, {m}}, {{}, {}},
    };
    for (const auto& row : cases) {
        QMenu menu;
        QAction* action = menu.addAction(QStringLiteral("Close"));
        action->setShortcuts(row.before);
        CChildFrame::ReleaseWindowKeys(menu);
        // Streaming the size of the before list tells which row failed.
        EXPECT_EQ(action->shortcuts(), row.after) << row.before.size();
    }
}

TEST_F(FrameKeys, NarrowWindowKeepsTheConversionBarReachable) {
    ConversionBar* bar = f->DlgBar();
    // The three widths are chosen to span both the two-row and the one-row layout.
    for (const int width : {600, 860, 1366}) {
        f->resize(width, 700);
        QApplication::processEvents();
        SCOPED_TRACE(width);
        // The bar switches to two rows whenever the window is narrower than its one-row width plus
        // 24 pixels.
        EXPECT_EQ(bar->TwoRows(), width < bar->OneRowWidth() + 24);
        for (const int id : {IDC_PROGRESS, IDC_TOP, IDC_PLAY, IDC_ABORT}) {
            const QWidget* control = bar->Control(id);
            const QRect inFrame(control->mapTo(f.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(control->isVisible()) << id;
            // Each control's right edge, mapped into the frame, must lie inside the window's width
            // so it can still be reached.
            EXPECT_LE(inFrame.right(), f->width()) << id;
        }
    }
    // The captions of the first row share one line.
    const int line = bar->Control(IDC_RANGE_SEL)->geometry().center().y();
    // The "all frames" and end captions must be vertically centred on the range selector's line.
    for (const int id : {IDC_ALL_FRAMES, IDC_END_LABEL})
        EXPECT_EQ(bar->Control(id)->geometry().center().y(), line) << id;
}

} // namespace
