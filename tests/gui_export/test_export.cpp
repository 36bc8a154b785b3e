// SPDX-License-Identifier: BSD-3-Clause
// File > Export...: the menu item, what the dialog proposes from the window's
// state, and runs through the main frame (completion, abort, refusals).
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/ConversionBar.h"
#include "app/ExportRun.h"
#include "display/CVornView.h"
#include "recording/CVornDoc.h"
#include "recording/VornWriter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// Drives File › Export end to end through a real main frame: each test writes a small synthetic
// recording into a temporary folder, opens it, then runs the export command with its modal dialog
// replaced by a callback that fills controls by object name and calls the dialog's own accept. The
// dialog's validation therefore decides, just as for a user. Tests check what the dialog proposes
// from the window's frame bar, display range and zoom, and what it remembers between runs. They
// also check refusal notes in English and Japanese, and the status line and files left after a
// completed, failed or aborted run. Runs that need the export engine skip themselves when the
// build lacks one.
template <typename T>
T* Control(const QWidget& dialog, const char* name) {
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// True when the engine in this build exports at all.
bool EngineAvailable() {
    // The probe names files that do not exist, so any build with an engine refuses it for some
    // other reason. Only this one exact refusal text means the engine is missing.
    ExportRequest probe;
    probe.recordings = {"/nonexistent.vrn"};
    probe.output = "/nonexistent.png";
    return CheckExport(probe) != "export is not available in this build";
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Clears the stored settings before each test, so dialog choices saved by an earlier test
        // cannot become the defaults here.
        QSettings(QStringLiteral("Ostrel"), QStringLiteral("Quorvane")).clear();
        f = std::make_unique<CMainFrame>();
        // Any message the frame would show in a box fails the test instead of blocking it.
        // Expected refusals must therefore come through the dialog's note or the status line.
        f->SetMessageSink([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
        f->show();
        // Both the menu entry and the tests go through this command object, so it must exist once
        // the frame is built.
        command = f->findChild<ExportCommand*>();
        ASSERT_NE(command, nullptr);
    }

    // Width and height also size the sample callback, so a frame holds width*height samples.
    CVornDoc* Open(int32_t frames, int32_t width = 32, int32_t height = 16,
                   const char* name = "shot.vrn") {
        VornRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.frameCount = frames;
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteVorn(QFile::encodeName(path).constData(), recipe,
                              [&](int32_t index, uint16_t* samples) {
                                  // Sample values are (index*7 + i) % 1024; for example, frame 2,
                                  // pixel 5 holds 19. Values stay below 1024 and differ from frame
                                  // to frame.
                                  for (int32_t i = 0; i < width * height; ++i)
                                      samples[i] = static_cast<uint16_t>((index * 7 + i) % 1024);
                              }));
        EXPECT_TRUE(f->OpenDocumentFile(path));
        CVornDoc* doc = f->GetActiveDocument();
        // A non-empty title is taken as the sign that loading has finished. EXPECT rather than
        // ASSERT is used because this helper returns a value.
        EXPECT_TRUE(doc && QTest::qWaitFor([doc] { return !doc->GetBaseTitle().empty(); }));
        // Runs the idle update so that actions such as Export become enabled for the newly active
        // document.
        f->OnIdle();
        return doc;
    }

    // Opens the dialog through the command; `fill` sets it up and the
    // dialog's own accept decides. Returns whether it was accepted.
    bool Export(const std::function<void(ExportDialog&)>& fill,
                const std::function<void(ExportDialog&)>& after = {}) {
        bool accepted = false;
        // The runner stands in for the modal exec. OnExport calls it synchronously, so the locals
        // captured by reference are read before this function returns.
        command->SetDialogRunner([&](ExportDialog& dialog) {
            fill(dialog);
            dialog.accept();
            // Accepted only if the dialog's own validation let accept() through; a refused request
            // leaves the result unchanged.
            accepted = dialog.result() == QDialog::Accepted;
            // Runs whether or not the dialog was accepted, so a test can read the refusal note
            // that is still showing.
            if (after)
                after(dialog);
            return accepted;
        });
        command->OnExport();
        // Stays false if the command never opened the dialog.
        return accepted;
    }

    static void ChoosePng(ExportDialog& dialog, const QString& output) {
        // Index 3 of the format list is PNG, as the other tests note.
        Control<QComboBox>(dialog, "IDC_EXPORT_FORMAT")->setCurrentIndex(3);
        Control<QLineEdit>(dialog, "IDC_EXPORT_OUTPUT")->setText(output);
    }

    static QStringList Files(const QString& folder) {
        // Hidden files are listed too, so a leftover dot-named partial file would still show up in
        // the comparisons.
        return QDir(folder).entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    }
    // s_000000.png onwards.
    static QStringList Sequence(int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("s_%1.png").arg(i, 6, 10, QChar(u'0'));
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> f;
    ExportCommand* command = nullptr;
};

TEST_F(ExportTest, FileMenuHasExportAfterSaveWithItsOwnShortcut) {
    // With no recording open, the idle update keeps the action disabled; opening one enables it.
    EXPECT_FALSE(command->Action()->isEnabled()); // no recording yet
    Open(3);
    EXPECT_TRUE(command->Action()->isEnabled());
    QMenu* file = f->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    // Export must come directly after the action the frame registers under this id.
    const qsizetype save = items.indexOf(f->Action(32771));
    ASSERT_GE(save, 0);
    EXPECT_EQ(items.value(save + 1), command->Action());
    const QKeySequence key(Qt::CTRL | Qt::Key_E);
    // Ctrl+E must belong to the export action alone; any other action holding it is reported by
    // object name.
    for (const QAction* action : f->findChildren<QAction*>()) {
        if (action != command->Action()) {
            EXPECT_FALSE(action->shortcuts().contains(key)) << action->objectName().toStdString();
        }
    }
}

TEST_F(ExportTest, DialogStartsFromTheWindowAndRemembersChoices) {
    CVornDoc* doc = Open(8, 256, 128);
    // A custom display range should reach the request as explicit low and high values.
    doc->SetDisplayRange({DisplayRangeMode::Custom, 100, 900});
    // The frame bar's start and end fields are what the dialog takes as its "bar range" of frames.
    f->DlgBar()->SetControlText(IDC_START_FRAME, QStringLiteral("2"));
    f->DlgBar()->SetControlText(IDC_END_FRAME, QStringLiteral("5"));
    f->OnIdle();
    CVornView* view = f->MDIGetActive()->GetActiveView();
    // Four zoom steps bring the view close enough that only part of the 256-pixel-wide frame
    // shows, which enables the visible-area option.
    for (int i = 0; i < 4; ++i)
        view->ZoomIn();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->ShownArea().width < 256; }));
    const DibRect shown = view->ShownArea();

    ExportRequest request;
    Export([&](ExportDialog& dialog) {
        // The proposed output is the recording's name with the extension of the default format.
        EXPECT_EQ(Control<QLineEdit>(dialog, "IDC_EXPORT_OUTPUT")->text(),
                  m_dir.filePath(QStringLiteral("shot.mp4")));
        EXPECT_TRUE(Control<QRadioButton>(dialog, "IDC_EXPORT_BAR_RANGE")->isChecked());
        Control<QRadioButton>(dialog, "IDC_EXPORT_VISIBLE")->setChecked(true);
        Control<QComboBox>(dialog, "IDC_EXPORT_FORMAT")->setCurrentIndex(3); // PNG
        // Changing the format rewrites the proposed file's extension.
        EXPECT_EQ(Control<QLineEdit>(dialog, "IDC_EXPORT_OUTPUT")->text(),
                  m_dir.filePath(QStringLiteral("shot.png")));
        // PNG output has no playback rate, so the rate field is disabled.
        EXPECT_FALSE(Control<QLineEdit>(dialog, "IDC_EXPORT_FPS")->isEnabled());
        Control<QCheckBox>(dialog, "IDC_EXPORT_8BITS")->setChecked(true);
        Control<QSpinBox>(dialog, "IDC_EXPORT_STEP")->setValue(3);
        request = dialog.Request();
        // Stores the choices that the next dialog must start from.
        dialog.SaveChoices();
    });
    // With the bar range chosen, first and last come from the bar fields 2 and 5.
    EXPECT_EQ(request.first, 2);
    EXPECT_EQ(request.last, 5);
    EXPECT_EQ(request.step, 3);
    EXPECT_EQ(request.bits, 8);
    EXPECT_EQ(request.format, ExportFormat::Png);
    EXPECT_EQ(request.range.kind, ExportRange::Kind::Values);
    EXPECT_EQ(request.range.low, 100);
    EXPECT_EQ(request.range.high, 900);
    ASSERT_TRUE(request.crop.has_value());
    // The crop must equal the area the view showed when the dialog was filled.
    EXPECT_EQ(request.crop->x, shown.x);
    EXPECT_EQ(request.crop->y, shown.y);
    EXPECT_EQ(request.crop->width, shown.width);
    EXPECT_EQ(request.crop->height, shown.height);

    view->ZoomFit(); // the whole frame shows: nothing to crop to
    Export([&](ExportDialog& dialog) {
        EXPECT_FALSE(Control<QRadioButton>(dialog, "IDC_EXPORT_VISIBLE")->isEnabled());
        // The format and the step of 3 saved by the first dialog come back.
        EXPECT_EQ(dialog.Format(), ExportFormat::Png);
        EXPECT_EQ(Control<QSpinBox>(dialog, "IDC_EXPORT_STEP")->value(), 3);
        Control<QRadioButton>(dialog, "IDC_EXPORT_ALL")->setChecked(true);
        // The request is captured before the output is emptied.
        request = dialog.Request();
        // Emptying the output makes the dialog's accept refuse, as the refusal cases show, so this
        // pass exports nothing.
        Control<QLineEdit>(dialog, "IDC_EXPORT_OUTPUT")->clear();
    });
    // Choosing all frames gives zero for both first and last, and no crop.
    EXPECT_FALSE(request.first || request.last || request.crop);
}

// A refusal keeps the dialog open with a note in the interface language that
// names the dialog's own fields, not the command line's options.
TEST_F(ExportTest, RefusedRequestsStayInTheDialog) {
    Open(3);
    const struct {
        // Each case holds its own settings and the note expected in each interface language.
        const char* what;
        int format;
        const char* output;
        const char* fps;
        bool scale;
        const char* english;
        const char* japanese;
    } cases[] = {
        {"no output", 0, "", "30", false, "Choose the output file.",
         "出力先のﾌｧｲﾙを指定してください。"},
        {"bad scale", 3, "x.png", "30", true,
         "Scale bar: give the pixels and the length with a unit (nm, µm, mm, cm or m), e.g. "
         "412=10mm",
         "ｽｹｰﾙﾊﾞｰ: 画素数と長さを単位 (nm、µm、mm、cm、m) 付きで指定してください (例: 412=10mm)"},
        {"bad fps", 0, "x.mp4", "fast", false,
         "Playback rate: give frames per second (30, 29.97), or rate/N for slow motion",
         "再生速度: 毎秒ﾌﾚｰﾑ数 (30、29.97) か、ｽﾛｰﾓｰｼｮﾝには rate/N を指定してください"},
        {"rate/N without a rate", 0, "x.mp4", "rate/4", false,
         "Playback rate rate/4 needs the recording rate: set it in File › Properties",
         "再生速度 rate/4 には撮影速度が必要です: ﾌｧｲﾙ › ﾌﾟﾛﾊﾟﾃｨで設定してください"},
        {"fps out of range", 1, "x.mkv", "5000", false,
         "Playback rate 5000 gives 5000 frames per second; players take 0.01 to 1000",
         "再生速度 5000 は毎秒 5000 ﾌﾚｰﾑです: 再生できるのは 0.01～1000 です"},
    };
    QTranslator translator;
    // The Japanese catalogue is a resource built into the test binary; without it the second pass
    // could not run.
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/quorvane_ja.qm")));
    for (const bool japanese : {false, true}) {
        // The English pass runs first with no translator. Removing the translator after that pass,
        // when it was never installed, has no effect.
        if (japanese)
            QCoreApplication::installTranslator(&translator);
        for (const auto& c : cases) {
            QString noted;
            const auto note = [&](ExportDialog& dialog) {
                const auto* label = Control<QLabel>(dialog, "IDC_EXPORT_NOTE");
                // An empty string stands for "no note shown", which would not match any expected
                // text.
                noted = label->isHidden() ? QString() : label->text();
            };
            const bool accepted = Export(
                [&](ExportDialog& dialog) {
                    Control<QComboBox>(dialog, "IDC_EXPORT_FORMAT")->setCurrentIndex(c.format);
                    // The 8-bit box is checked in every case so the bit depth is never the reason
                    // for a refusal.
                    Control<QCheckBox>(dialog, "IDC_EXPORT_8BITS")->setChecked(true);
                    Control<QLineEdit>(dialog, "IDC_EXPORT_OUTPUT")
                        ->setText(*c.output ? m_dir.filePath(QString::fromLatin1(c.output))
                                            : QString());
                    Control<QLineEdit>(dialog, "IDC_EXPORT_FPS")
                        ->setText(QString::fromLatin1(c.fps));
                    Control<QCheckBox>(dialog, "IDC_EXPORT_SCALE")->setChecked(c.scale);
                    // The scale text is always invalid but only matters when the scale box is
                    // checked, as in the "bad scale" case.
                    Control<QLineEdit>(dialog, "IDC_EXPORT_SCALE_TEXT")
                        ->setText(QStringLiteral("10=zz"));
                },
                note);
            // A refused request leaves the dialog unaccepted, and the command starts no run.
            EXPECT_FALSE(accepted) << c.what;
            EXPECT_EQ(noted.toStdString(), japanese ? c.japanese : c.english) << c.what;
        }
        QCoreApplication::removeTranslator(&translator);
    }
    // After every refused case, the recording is still the only file in the folder.
    EXPECT_TRUE(Files(m_dir.path()) == QStringList{QStringLiteral("shot.vrn")});
}

// A frame the run cannot read ends it with a line in the interface language.
TEST_F(ExportTest, AnUnreadableFrameEndsTheRunWithATranslatedLine) {
    if (!EngineAvailable())
        GTEST_SKIP() << "this build has no export engine";
    Open(5, 32, 16, "cut.vrn");
    QFile cut(m_dir.filePath(QStringLiteral("cut.vrn")));
    // The cut falls inside frame 3, so frames 0 to 2 can still be written before the run stops.
    ASSERT_TRUE(cut.resize(cut.size() - 640 - 320)); // inside frame 3
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/quorvane_ja.qm")));
    for (const bool japanese : {false, true}) {
        if (japanese)
            QCoreApplication::installTranslator(&translator);
        ASSERT_TRUE(
            Export([&](ExportDialog& d) { ChoosePng(d, folder + QStringLiteral("/s.png")); }));
        // The reason names the recording and the output file that frame 3 would have become.
        const QString reason =
            (japanese ? QStringLiteral("%1: ﾌﾚｰﾑ 3 (%2) を最後まで読めませんでした")
                      : QStringLiteral("%1: frame 3 (%2) could not be read whole"))
                .arg(cut.fileName(), folder + QStringLiteral("/s_000003.png"));
        EXPECT_EQ(f->StatusLine().toStdString(),
                  ExportCommand::tr("Export failed: %1").arg(reason).toStdString());
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(ExportTest, PngExportCompletes) {
    if (!EngineAvailable())
        GTEST_SKIP() << "this build has no export engine";
    Open(5);
    const QString done = m_dir.filePath(QStringLiteral("done"));
    ASSERT_TRUE(QDir().mkpath(done));
    ASSERT_TRUE(Export([&](ExportDialog& d) { ChoosePng(d, done + QStringLiteral("/s.png")); }));
    // Five frames give five files, s_000000.png to s_000004.png, derived from the s.png output
    // name.
    EXPECT_EQ(Files(done), Sequence(5));
    // The frame count and the file count both read 5, because PNG writes one file per frame.
    EXPECT_EQ(f->StatusLine(), ExportCommand::tr("Exported %1 frames as %2 files to %3")
                                   .arg(5)
                                   .arg(5)
                                   .arg(QDir::toNativeSeparators(done)));
    // After a finished run the busy flag is cleared and Export is enabled again.
    EXPECT_FALSE(f->m_bBusy);
    EXPECT_TRUE(command->Action()->isEnabled());
}

// A long run aborted from the bar while it runs: the event loop keeps going
// (the timer fires), nothing partial stays, a sequence keeps whole files only.
TEST_F(ExportTest, AbortLeavesNoPartialFile) {
    if (!EngineAvailable())
        GTEST_SKIP() << "this build has no export engine";
    // Fifteen hundred 512×256 frames make the run last long enough for the timer to catch it while
    // it is busy.
    Open(1500, 512, 256, "long.vrn");
    for (const int format : {3, 4}) { // PNG sequence, OME-TIFF stack
        // Each format gets its own folder so the files left by one pass do not mix with the
        // other's.
        const QString folder = m_dir.filePath(QStringLiteral("aborted%1").arg(format));
        ASSERT_TRUE(QDir().mkpath(folder));
        bool clickedDuringRun = false;
        QTimer abort;
        QObject::connect(&abort, &QTimer::timeout, f.get(), [&] {
            auto* button = qobject_cast<QAbstractButton*>(f->DlgBar()->Control(IDC_ABORT));
            // Clicks only once a run is under way and past some progress, so the abort lands
            // mid-run rather than before the start.
            if (f->m_bBusy && button && button->isEnabled() && f->DlgBar()->Progress()->value() > 2) {
                clickedDuringRun = true;
                button->click();
                // Stops polling so the abort is clicked once.
                abort.stop();
            }
        });
        // The timer can only fire if the run keeps pumping the event loop, so clickedDuringRun
        // also proves that it does.
        abort.start(5);
        ASSERT_TRUE(Export([&](ExportDialog& d) {
            Control<QComboBox>(d, "IDC_EXPORT_FORMAT")->setCurrentIndex(format);
            // The output has no extension; the chosen format supplies the file naming.
            Control<QLineEdit>(d, "IDC_EXPORT_OUTPUT")->setText(folder + QStringLiteral("/s"));
        }));
        EXPECT_TRUE(clickedDuringRun) << format;
        EXPECT_FALSE(f->m_bBusy);
        const QStringList left = Files(folder);
        if (format == 4) {
            // A stack written to one file is removed on abort, so nothing remains.
            EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
            EXPECT_EQ(f->StatusLine(), ExportCommand::tr("Export aborted; no file was kept"));
            continue;
        }
        EXPECT_LT(left.size(), 1500);
        // A sequence keeps a gap-free run of names from s_000000.png, fewer than all 1500.
        EXPECT_EQ(left, Sequence(static_cast<int>(left.size())));
        for (const QString& name : left) {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Every kept file must end with this fixed eight-byte trailer, so none was cut off
            // mid-write.
            EXPECT_TRUE(file.readAll().endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)))
                << name.toStdString();
        }
    }
}

} // namespace
