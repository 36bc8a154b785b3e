// SPDX-License-Identifier: BSD-3-Clause
// Opening, captions, windows, closing, placement and printing of recordings
// in the main window.
#include "ShellTestSupport.h"

#include "app/CChildFrame.h"
#include "app/CQuorvaneApp.h"
#include "app/DocTemplate.h"
#include "app/Profile.h"
#include "app/RecentFileList.h"
#include "display/CVornView.h"
#include "recording/CVornDoc.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {
// Counts the MDI sub-windows, not the documents, so a document shown in two windows counts twice.
int FrameCount(CMainFrame& frame) {
    return static_cast<int>(frame.MdiArea()->subWindowList().size());
}

// Counts the paints of a view's viewport.
class PaintCounter : public QObject {
public:
    // Counts only Paint events and returns false, so each paint still reaches the viewport as
    // usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    // Paints seen since the filter was installed; it is never reset, so the checks only ask for at
    // least one.
    int count = 0;
};
} // namespace

TEST_F(ShellTest, OpenShowsAMaximizedWindowWithTheFramesCaption) {
    auto frame = MakeFrame();
    frame->show();
    EXPECT_EQ(frame->windowTitle(), "Quorvane");
    EXPECT_FALSE(frame->Action(57607)->isEnabled()); // the toolbar's Print needs a window
    ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording("clip.vrn", 5)));
    EXPECT_TRUE(frame->Action(57607)->isEnabled());
    CChildFrame* child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized());
    Flush();
    // The caption reads name, then current frame over frame count; it shows 0/5 until a frame has
    // been rendered.
    EXPECT_EQ(child->windowTitle(), "clip - 0/5");
    EXPECT_EQ(frame->windowTitle(), "Quorvane - [clip - 0/5]");

    // A non-zero result means the render succeeded, and rendering frame 3 moves the caption to 3/5
    // in both the child and the main window.
    ASSERT_NE(child->GetActiveDocument()->RenderFrame(3, 0, nullptr, 16, 8), 0);
    EXPECT_EQ(child->windowTitle(), "clip - 3/5");
    EXPECT_EQ(frame->windowTitle(), "Quorvane - [clip - 3/5]");
    // While the child is maximized, the main caption holds the child's caption in brackets; once
    // the child is normal, it follows a dash without brackets.
    child->showNormal();
    EXPECT_EQ(frame->windowTitle(), "Quorvane - clip - 3/5");

    // Closing the only window also closes its document, so the caption, menu id and action 57607
    // return to the state they had before the open.
    child->close();
    Flush();
    EXPECT_EQ(frame->windowTitle(), "Quorvane");
    EXPECT_EQ(frame->CurrentMenuId(), 128);
    EXPECT_TRUE(frame->GetDocTemplate()->Documents().empty());
    EXPECT_FALSE(frame->Action(57607)->isEnabled());
}

TEST_F(ShellTest, FileCommandsGoThroughTheirDialogs) {
    auto frame = MakeFrame();
    const QString clip = MakeRecording("clip.vrn");
    // The hook stands in for the open dialog: it checks that the main window is the parent and
    // returns the recording, so triggering action 57601 opens one window without any user input.
    frame->SetOpenDialog([&](QWidget* parent) {
        EXPECT_EQ(parent, frame.get());
        return clip;
    });
    QPrinter* setupPrinter = nullptr;
    // Records which printer the hook receives; the later check expects the frame's own printer
    // object, not another instance.
    frame->SetPageSetupDialog([&](QWidget*, QPrinter& printer) {
        setupPrinter = &printer;
        return true;
    });
    int abouts = 0;
    frame->SetAboutDialog([&](QWidget*) { ++abouts; });

    frame->Action(57601)->trigger();
    EXPECT_EQ(FrameCount(*frame), 1);
    frame->Action(57606)->trigger();
    EXPECT_EQ(setupPrinter, &frame->Printer());
    frame->Action(57664)->trigger();
    EXPECT_EQ(abouts, 1);

    // Close takes every window of the document with it.
    frame->Action(57648)->trigger();
    // The test expects action 57648 to add a second window on the same document.
    ASSERT_EQ(FrameCount(*frame), 2);
    // Both windows must be gone after action 57602, and Flush lets their close events run before
    // the count is read.
    frame->Action(57602)->trigger();
    Flush();
    EXPECT_EQ(FrameCount(*frame), 0);
    EXPECT_TRUE(frame->GetDocTemplate()->Documents().empty());
}

TEST_F(ShellTest, RefusedFileShowsTheMessageAndLeavesNoWindow) {
    auto frame = MakeFrame();
    const QString junk = MakeJunk("junk.vrn");
    // The junk file is put in the recent list first, so the last check shows that a failed open
    // also drops it from that list.
    frame->RecentFiles().Add(junk);
    EXPECT_FALSE(frame->OpenDocumentFile(junk));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith("Cannot open junk.vrn: ")) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].endsWith("."));
    // Being longer than the message with an empty reason proves that some reason text sits between
    // the colon and the period.
    EXPECT_GT(m_messages[0].size(), QString("Cannot open junk.vrn: .").size());
    EXPECT_EQ(FrameCount(*frame), 0);
    EXPECT_EQ(frame->CurrentMenuId(), 128);
    EXPECT_TRUE(frame->GetDocTemplate()->Documents().empty());
    EXPECT_FALSE(frame->RecentFiles().Files().contains(junk));

    // A missing file fails with the same message prefix, given as the second message.
    EXPECT_FALSE(frame->OpenDocumentFile(m_dir.filePath("missing.vrn")));
    EXPECT_TRUE(m_messages.value(1).startsWith("Cannot open missing.vrn: "));
}

TEST_F(ShellTest, AFileAlreadyOpenIsActivatedNotOpenedTwice) {
    auto frame = MakeFrame();
    const QString a = MakeRecording("a.vrn");
    ASSERT_TRUE(frame->OpenDocumentFile(a));
    ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording("b.vrn")));
    // Only the first character of the caption is compared, which confirms that b is active before
    // a is opened again.
    EXPECT_EQ(frame->MDIGetActive()->windowTitle().left(1), "b");
    // Another spelling of the same path.
    ASSERT_TRUE(frame->OpenDocumentFile(m_dir.path() + "/./sub/../a.vrn"));
    // The equivalent path finds the open document: no third window or document is made, and a
    // becomes the active document.
    EXPECT_EQ(FrameCount(*frame), 2);
    EXPECT_EQ(frame->GetDocTemplate()->Documents().size(), 2u);
    EXPECT_EQ(frame->GetActiveDocument(), frame->GetDocTemplate()->FindDocument(a));
}

TEST_F(ShellTest, RecentFilesFollowOpensAndDropAFileThatNoLongerOpens) {
    auto frame = MakeFrame();
    const QString a = MakeRecording("a.vrn"), b = MakeRecording("b.vrn");
    ASSERT_TRUE(frame->OpenDocumentFile(a));
    ASSERT_TRUE(frame->OpenDocumentFile(b));
    // The newest open comes first in the list.
    EXPECT_EQ(frame->RecentFiles().Files(), (QStringList{b, a}));
    // The list is stored in the profile, with File1 holding the newest entry.
    EXPECT_EQ(Profile().value("Recent File List/File1").toString(), b);
    EXPECT_EQ(frame->Action(57616)->isVisible(), false); // placeholder hidden
    frame->MdiArea()->closeAllSubWindows();
    Flush();

    ASSERT_TRUE(QFile::remove(a));
    // Index 1 is a, because the list is b then a; a was deleted, so this shows one message,
    // removes a from the list and deletes its File2 key from the profile.
    frame->OnOpenRecentFile(1);
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_EQ(frame->RecentFiles().Files(), QStringList{b});
    EXPECT_FALSE(Profile().contains("Recent File List/File2"));

    // A new window reads the persisted list.
    auto second = MakeFrame();
    EXPECT_EQ(second->RecentFiles().Files(), QStringList{b});
    second->OnOpenRecentFile(0);
    EXPECT_EQ(FrameCount(*second), 1);
}

// Tile lays the windows out horizontally: up to three as full-width strips,
// more in columns of strips; the active window first, at the top left.
TEST_F(ShellTest, TileArrangesTheWindowsHorizontally) {
    // One window's cell: its column index and the number of columns, then its row within that
    // column and the number of rows in that column.
    struct Tile {
        int column, columns, row, rows;
    };
    // One layout for each window count from one to five; with five, the first column holds two
    // strips and the second holds three.
    const std::vector<std::vector<Tile>> layouts = {
        {{0, 1, 0, 1}},
        {{0, 1, 0, 2}, {0, 1, 1, 2}},
        {{0, 1, 0, 3}, {0, 1, 1, 3}, {0, 1, 2, 3}},
        {{0, 2, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 2}, {1, 2, 1, 2}},
        {{0, 2, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 3}, {1, 2, 1, 3}, {1, 2, 2, 3}},
    };
    // Each layout gets a new main window, so windows from the previous round do not add to the
    // count.
    for (const std::vector<Tile>& layout : layouts) {
        auto frame = MakeFrame();
        frame->resize(900, 700);
        frame->show();
        for (std::size_t i = 0; i < layout.size(); ++i)
            ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording(QString("t%1.vrn").arg(i))));
        QMdiArea* area = frame->MdiArea();
        Flush(); // the bands settle for the window's width
        QMdiSubWindow* active = area->activeSubWindow();
        frame->Action(57651)->trigger();
        Flush();
        const QRect client = area->viewport()->rect();
        // The active window, then the others from the topmost down.
        QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
        std::reverse(order.begin(), order.end());
        order.removeOne(active);
        order.prepend(active);
        for (qsizetype i = 0; i < order.size(); ++i) {
            const Tile& t = layout[static_cast<std::size_t>(i)];
            // The integer division gives neighbouring tiles a shared edge with no gaps; for
            // example, a client height of 601 with 3 rows gives tops at 0, 200 and 400 and heights
            // of 200, 200 and 201.
            const int x = client.width() * t.column / t.columns;
            const int y = client.height() * t.row / t.rows;
            const QRect expected(x, y, client.width() * (t.column + 1) / t.columns - x,
                                 client.height() * (t.row + 1) / t.rows - y);
            EXPECT_EQ(order[i]->geometry(), expected) << layout.size() << " windows, #" << i;
            EXPECT_FALSE(order[i]->isMaximized());
        }
    }
}

TEST_F(ShellTest, NewWindowGivesTwoNumberedViewsThatBothRepaint) {
    auto frame = MakeFrame();
    frame->show();
    ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording("clip.vrn", 5)));
    // Opens a second window on the active document.
    frame->OnWindowNew();
    ASSERT_EQ(FrameCount(*frame), 2);
    frame->Action(57651)->trigger(); // tile: both visible
    Flush();
    CVornDoc* doc = frame->GetActiveDocument();
    // The two windows, and the frame watchers of the time axis and of the
    // Measurements dock.
    ASSERT_EQ(doc->GetViews().size(), 4u);

    QList<CChildFrame*> children = frame->GetDocTemplate()->Frames(doc);
    // The counters live on the stack, so both filters are removed before the function returns.
    PaintCounter first, second;
    children[0]->GetActiveView()->viewport()->installEventFilter(&first);
    children[1]->GetActiveView()->viewport()->installEventFilter(&second);
    // Rendering once must repaint both viewports; with two windows, each caption gets its window
    // number after a colon.
    ASSERT_NE(doc->RenderFrame(2, 0, nullptr, 16, 8), 0);
    EXPECT_GE(first.count, 1);
    EXPECT_GE(second.count, 1);
    EXPECT_EQ(children[0]->windowTitle(), "clip - 2/5:1");
    EXPECT_EQ(children[1]->windowTitle(), "clip - 2/5:2");

    // Rebuilds the Window menu, whose entries are the window captions prefixed with &1, &2 and so
    // on; only the active window's entry is checked.
    frame->UpdateWindowMenu();
    QStringList listed;
    int checked = 0;
    for (QAction* action : frame->findChildren<QAction*>()) {
        if (action->text().startsWith("&1 clip") || action->text().startsWith("&2 clip")) {
            listed.append(action->text());
            checked += action->isChecked() ? 1 : 0;
        }
    }
    // The order of findChildren is not fixed, so the captions are sorted before they are compared.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"&1 clip - 2/5:1", "&2 clip - 2/5:2"}));
    EXPECT_EQ(checked, 1);

    // Closing one window keeps the document; the other loses its number.
    children[0]->GetActiveView()->viewport()->removeEventFilter(&first);
    // With one window left, its caption loses the window number, and the document stays open.
    children[0]->close();
    Flush();
    EXPECT_EQ(frame->GetDocTemplate()->Documents().size(), 1u);
    EXPECT_EQ(children[1]->windowTitle(), "clip - 2/5");
    children[1]->GetActiveView()->viewport()->removeEventFilter(&second);
}

TEST_F(ShellTest, DroppedFilesOpenEachAsADocument) {
    auto frame = MakeFrame();
    frame->show();
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(MakeRecording("a.vrn")), QUrl::fromLocalFile(MakeRecording("b.vrn"))});
    // The drag must be accepted when it carries file URLs, or no drop would follow.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &drop);
    Flush();
    // Each dropped file opens as its own document in its own window.
    EXPECT_EQ(FrameCount(*frame), 2);
    EXPECT_EQ(frame->GetDocTemplate()->Documents().size(), 2u);

    QMimeData text;
    text.setText("hello");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event is reset to unaccepted so that the check sees only what the main window did with a
    // text-only drag.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(frame.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A file dropped anywhere on the main window, its bars' text fields
// included, reaches the main window and is opened, never typed into a field.
TEST_F(ShellTest, NoControlOfTheMainWindowTakesADroppedFile) {
    auto frame = MakeFrame();
    frame->show();
    ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording("clip.vrn")));
    Flush();
    QStringList takers;
    // Walks every descendant widget, toolbars and their fields included, and lists by class and
    // object name any that accepts drops; the failure message names them.
    for (const QWidget* widget : frame->findChildren<QWidget*>()) {
        if (widget->acceptDrops())
            takers << QString::fromLatin1(widget->metaObject()->className()) + ' ' +
                          widget->objectName();
    }
    EXPECT_TRUE(takers.isEmpty()) << takers.join(", ").toStdString();
}

// Closing one of its dialogs gives the keyboard back to the main window.
TEST_F(ShellTest, AClosedDialogGivesTheKeyboardBackToTheMainWindow) {
    auto frame = MakeFrame();
    frame->show();
    frame->activateWindow();
    Flush();
    // The main window must be active first, or the final check would prove nothing.
    ASSERT_EQ(QApplication::activeWindow(), frame.get());
    QDialog dialog(frame.get());
    dialog.show();
    dialog.activateWindow();
    Flush();
    ASSERT_EQ(QApplication::activeWindow(), &dialog);
    // The dialog is only hidden, not destroyed, and the keyboard must still return to its parent.
    dialog.hide();
    Flush();
    EXPECT_EQ(QApplication::activeWindow(), frame.get());
}

TEST_F(ShellTest, CommandLineOpensFilesOrEndsStartUpOnAFailure) {
    auto frame = MakeFrame();
    int exitCode = -1;
    const QString clip = MakeRecording("clip.vrn");
    // An empty command line succeeds and opens no window.
    EXPECT_TRUE(ProcessShellCommand(*frame, ParseCommandLine({}), &exitCode));
    EXPECT_EQ(FrameCount(*frame), 0);
    EXPECT_TRUE(ProcessShellCommand(*frame, ParseCommandLine({clip}), &exitCode));
    EXPECT_EQ(FrameCount(*frame), 1);
    EXPECT_TRUE(frame->MDIGetActive()->isMaximized());
    // A lone bad file ends start-up: the result is false, the exit code is non-zero and there is
    // exactly one message.
    EXPECT_FALSE(ProcessShellCommand(*frame, ParseCommandLine({MakeJunk("junk.vrn")}), &exitCode));
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(m_messages.size(), 1);

    // Of several files each bad one says so and the others still open.
    auto second = MakeFrame();
    m_messages.clear();
    // When there are several files, one good file is enough to succeed with exit code 0, and the
    // messages come in command-line order.
    EXPECT_TRUE(
        ProcessShellCommand(*second,
                            ParseCommandLine({MakeJunk("bad.vrn"), MakeRecording("good.vrn"),
                                              m_dir.filePath("gone.vrn")}),
                            &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(FrameCount(*second), 1);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[0].startsWith("Cannot open bad.vrn: "));
    EXPECT_TRUE(m_messages[1].startsWith("Cannot open gone.vrn: "));
    // When every file fails, start-up ends with exit code 1.
    EXPECT_FALSE(ProcessShellCommand(
        *MakeFrame(), ParseCommandLine({MakeJunk("bad.vrn"), m_dir.filePath("gone.vrn")}),
        &exitCode));
    EXPECT_EQ(exitCode, 1);
}

TEST_F(ShellTest, PrintPreviewShowsAndStoresTheStoredPageCount) {
    Profile().setValue("Settings/PreviewPages", "2");
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording("clip.vrn")));
    std::vector<QPrintPreviewWidget::ViewMode> shown;
    // The object name of the action the fake user picks; the lambda captures it by reference, so
    // changing it switches the choice for the next preview.
    const char* choose = "singleModeAction";
    CVornView::SetDialogRunner([&](QDialog& dialog) {
        const auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        // A missing preview widget records AllPagesView, which would fail the final comparison.
        shown.push_back(preview ? preview->viewMode() : QPrintPreviewWidget::AllPagesView);
        if (auto* action = dialog.findChild<QAction*>(QString::fromLatin1(choose)))
            action->trigger(); // the user picks a page count
        // Rejecting the dialog closes the preview without printing.
        return int(QDialog::Rejected);
    });
    // With two pages stored, the preview opens in facing view; picking single view stores 1.
    frame->Action(57609)->trigger();
    EXPECT_EQ(Profile().value("Settings/PreviewPages").toString(), "1");
    choose = "facingModeAction";
    // This preview opens in single view and picking facing view stores 2 again.
    frame->Action(57609)->trigger();
    // Clears the runner so that later previews are not answered by this lambda.
    CVornView::SetDialogRunner({});
    EXPECT_EQ(shown, (std::vector{QPrintPreviewWidget::FacingPagesView,
                                  QPrintPreviewWidget::SinglePageView}));
    EXPECT_EQ(Profile().value("Settings/PreviewPages").toString(), "2");
    // A new main window reads the stored count back into its member.
    EXPECT_EQ(MakeFrame()->m_nNumPreviewPages, 2);
}

TEST_F(ShellTest, PrintsTheFirstFrameToAPdfPage) {
    auto frame = MakeFrame();
    const QString pdf = m_dir.filePath("out.pdf");
    QPrinter& printer = frame->Printer();
    // Printing goes to a PDF file, so no physical printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    int exitCode = -1;
    // A print request ends start-up, so the result is false, yet the exit code is 0 because
    // printing succeeded.
    EXPECT_FALSE(ProcessShellCommand(
        *frame, ParseCommandLine({"--print", MakeRecording("clip.vrn")}), &exitCode));
    EXPECT_EQ(exitCode, 0);
    Flush();
    EXPECT_TRUE(frame->GetDocTemplate()->Documents().empty()); // opened only to print

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A page object is written with a space or a newline after "/Type /Page"; the page tree's
    // "/Pages" matches neither, so exactly one page was printed.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));

    EXPECT_FALSE(
        ProcessShellCommand(*frame, ParseCommandLine({"/p", MakeJunk("junk.vrn")}), &exitCode));
    EXPECT_EQ(exitCode, 1);
}

TEST_F(ShellTest, CloseWritesPlacementAndBitSelAndClosesTheDocuments) {
    auto frame = MakeFrame();
    frame->show();
    // Setting a value here makes the stored "0" come from this window's close.
    frame->m_nBitSel = 0;
    ASSERT_TRUE(frame->OpenDocumentFile(MakeRecording("clip.vrn")));
    EXPECT_TRUE(frame->close());
    Flush();
    EXPECT_TRUE(frame->GetDocTemplate()->Documents().empty());
    EXPECT_EQ(Profile().value("Settings/BitSel").toString(), "0");
    // Only the first three placement fields are compared; the rest depends on the screen.
    EXPECT_TRUE(Profile().value("Settings/InitPlacement").toString().startsWith("44,0,1,"));
}

TEST_F(ShellTest, PlacementRoundTripNormalMaximizedMinimized) {
    auto first = MakeFrame();
    first->move(40, 30);
    first->resize(500, 300);
    first->show();
    const QRect normal = first->geometry();
    // The next main window reads this placement, and RestorePlacement returns the show command to
    // hand to ShowWithCommand: 1 for normal, 3 for maximized and 2 for minimized, as this test
    // expects.
    first->SavePlacement();
    auto second = MakeFrame();
    EXPECT_EQ(second->RestorePlacement(), 1);
    second->ShowWithCommand(1);
    EXPECT_EQ(second->geometry(), normal);

    first->showMaximized();
    first->SavePlacement();
    // The third field holds the show command, 3 when the window was maximized.
    const QStringList stored = Profile().value("Settings/InitPlacement").toString().split(',');
    EXPECT_EQ(stored.value(2), "3");
    auto third = MakeFrame();
    EXPECT_EQ(third->RestorePlacement(), 3);
    third->ShowWithCommand(3);
    EXPECT_TRUE(third->isMaximized());
    // While maximized, the window keeps the stored normal rectangle as its restore size.
    EXPECT_EQ(third->normalGeometry(), normal); // the restore size
    third->SavePlacement();
    // Saving without changing anything writes back the same string.
    EXPECT_EQ(Profile().value("Settings/InitPlacement").toString(), stored.join(','));
    third->showNormal();
    EXPECT_EQ(third->geometry(), normal);

    first->showMinimized();
    first->SavePlacement();
    auto fourth = MakeFrame();
    EXPECT_EQ(fourth->RestorePlacement(), 2);
    fourth->ShowWithCommand(2);
    EXPECT_TRUE(fourth->isMinimized());
}

// A stored normal rectangle comes back as stored and is written back the
// same: near the top edge of the screen, and narrower than the bars in one row.
TEST_F(ShellTest, StoredPlacementComesBackUnchanged) {
    // The last four fields are left, top, right and bottom, so "22,22,622,422" should become
    // QRect(22, 22, 600, 400).
    for (const char* stored :
         {"44,0,1,-1,-1,-1,-1,22,22,622,422", "44,0,1,-1,-1,-1,-1,10,20,610,420",
          "44,0,1,-1,-1,-1,-1,40,30,740,330"}) {
        Profile().setValue("Settings/InitPlacement", stored);
        auto frame = MakeFrame();
        EXPECT_EQ(frame->RestorePlacement(), 1) << stored;
        frame->ShowWithCommand(1);
        Flush();
        const WindowPlacement expected = ParsePlacement(stored);
        EXPECT_EQ(frame->geometry(), QRect(expected.left, expected.top,
                                           expected.right - expected.left,
                                           expected.bottom - expected.top))
            << stored;
        frame->SavePlacement();
        // The saved string must match the stored one character for character.
        EXPECT_EQ(Profile().value("Settings/InitPlacement").toString().toStdString(), stored);
    }
}

// The placement a first start stores (no placement stored yet) comes back
// unchanged at the next start.
TEST_F(ShellTest, FirstStartPlacementRoundTrips) {
    auto first = MakeFrame();
    // With nothing stored yet, RestorePlacement returns 0.
    EXPECT_EQ(first->RestorePlacement(), 0);
    first->ShowWithCommand(1);
    Flush();
    first->SavePlacement();
    const QString stored = Profile().value("Settings/InitPlacement").toString();
    auto second = MakeFrame();
    EXPECT_EQ(second->RestorePlacement(), 1);
    second->ShowWithCommand(1);
    Flush();
    // The second start must reproduce the first start's geometry and then store the same string.
    EXPECT_EQ(second->geometry(), first->geometry());
    second->SavePlacement();
    EXPECT_EQ(Profile().value("Settings/InitPlacement").toString().toStdString(),
              stored.toStdString());
}

TEST_F(ShellTest, PlacementOffEveryScreenKeepsTheDefault) {
    // This rectangle lies outside any usual screen; the window should keep the geometry of a frame
    // on which no restore was run.
    Profile().setValue("Settings/InitPlacement", "44,0,1,-1,-1,-1,-1,5000,5000,5800,5600");
    auto reference = MakeFrame();
    auto frame = MakeFrame();
    EXPECT_EQ(frame->RestorePlacement(), 1);
    EXPECT_EQ(frame->geometry(), reference->geometry());
    // A stored "hide" still shows the window.
    frame->ShowWithCommand(0);
    // Even a stored show command of 0 leaves the main window visible.
    EXPECT_TRUE(frame->isVisible());
}
