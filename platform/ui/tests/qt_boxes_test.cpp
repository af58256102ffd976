// The Qt UI services' boxes in their asynchronous form: the call returns with the box open over
// its owner window (window-modal), the click of a button gives its answer to the callback, and a
// box closed by its caller gives none. And the modal dialogs answered as a user answers them: the
// save dialog with its chosen filter entry, the font dialog and the print dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/ui/qt_ui_services.h"
#include "testsupport/screenshot.h"

namespace tavlo {
namespace {

// Drives the Qt services' boxes and dialogs through the real widgets, which openBox finds among
// the application's top-level windows. A box shown asynchronously can be looked up as soon as its
// call returns. A modal dialog blocks its call, so whenShown must be armed before that call and
// acts from a timer inside the dialog's own event loop. The lookup returns the first visible
// widget of the wanted type, so a test has to answer or close one box before it looks for the next
// of that type.
template <class T>
T* openBox() {
  // The list also holds hidden windows, such as a closed box that is not deleted yet, so
  // visibility has to be checked too.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<T*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(QtUiServicesBoxesTest, AMessageBoxOpensWithoutWaitingAndAnswersByItsButton) {
  QWidget owner;
  owner.show();
  QtUiServices services;
  std::optional<MessageAnswer> answer;
  auto dialog =
      services.showMessageBox(&owner, "Go on?", "Question", MessageButtons::YesNo,
                              MessageIcon::Question, [&](MessageAnswer given) { answer = given; });
  QMessageBox* box = openBox<QMessageBox>();
  ASSERT_NE(box, nullptr);
  // Still empty although the box is open: the call came back without waiting for an answer.
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(box->parentWidget(), &owner);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->text(), "Go on?");
  EXPECT_EQ(box->windowTitle(), "Question");
  QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
  ASSERT_EQ(answer, MessageAnswer::No);
  dialog->close();  // answered already: nothing more
  EXPECT_EQ(answer, MessageAnswer::No);
}

// A box that gives no title of its own shows the services' title for such boxes; one that gives
// a title keeps it.
TEST(QtUiServicesBoxesTest, AnUntitledBoxShowsTheTitleForUntitledBoxes) {
  QWidget owner;
  owner.show();
  struct Case {
    const char* untitled;
    const char* given;
    const char* shown;
  };
  // Each case reads: title for untitled boxes, title given, title expected. With both empty the
  // box has no title, and a given title wins over the services' one.
  for (const Case& c : {Case{"Program", "", "Program"}, Case{"Program", "Question", "Question"},
                        Case{"", "", ""}}) {
    QtUiServices services(nullptr, c.untitled);
    auto dialog = services.showMessageBox(&owner, "Go on?", c.given, MessageButtons::Ok,
                                          MessageIcon::None, nullptr);
    QMessageBox* box = openBox<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), c.shown) << c.untitled << "|" << c.given;
    dialog->close();
    // Deferred deletions normally wait for an event loop, and this test runs none. Delivering them
    // here lets a box released that way disappear before the next case looks for its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(QtUiServicesBoxesTest, AnInputBoxGivesItsTextOrNoneAndAClosedBoxGivesNothing) {
  QWidget owner;
  owner.show();
  QtUiServices services;
  // The outer optional tells whether the callback ran, the inner one what it was given. A
  // cancelled input box therefore leaves an outer value that holds an empty inner one, unlike a
  // callback that never ran.
  std::optional<std::optional<std::string>> answer;
  // The returned handle is dropped at once, yet the box is found open below: letting go of the
  // handle does not close the box.
  services.showInputBox(&owner, "Name?", "Input", "x",
                        [&](std::optional<std::string> given) { answer = given; });
  QInputDialog* input = openBox<QInputDialog>();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->textValue(), "x");
  input->setTextValue("Anna");
  input->accept();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::optional<std::string>("Anna"));

  answer.reset();
  services.showInputBox(&owner, "Name?", "Input", "",
                        [&](std::optional<std::string> given) { answer = given; });
  ASSERT_NE(openBox<QInputDialog>(), nullptr);
  openBox<QInputDialog>()->reject();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::nullopt);

  answer.reset();
  auto dialog = services.showMessageBox(&owner, "Closed", "", MessageButtons::Ok, MessageIcon::None,
                                        [&](MessageAnswer) { answer = std::nullopt; });
  // QPointer turns null when the widget is destroyed, so the last check can accept a deleted box
  // as well as a hidden one without touching freed memory.
  QPointer<QMessageBox> box = openBox<QMessageBox>();
  ASSERT_NE(box, nullptr);
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(box.isNull() || !box->isVisible());
}

// Acts on the dialog of that type once it is shown (inside its modal loop); after 10 s without
// one it gives up, and the dialog's call is left to fail its test.
template <class T>
void whenShown(std::function<void(T&)> act) {
  // The timer has no parent and outlives this function, so its handler holds copies of the action
  // and the deadline and deletes the timer itself. What the action captures by reference must live
  // until the dialog's call has returned.
  auto* poll = new QTimer;
  poll->setInterval(5);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
    T* dialog = openBox<T>();
    if (!dialog && std::chrono::steady_clock::now() < deadline) return;
    // Stopped before acting, so that an action which runs events cannot be entered a second time
    // by the next tick. The deletion is deferred because this handler belongs to the timer and is
    // still running.
    poll->stop();
    poll->deleteLater();
    if (dialog) act(*dialog);
  });
  poll->start();
}

TEST(QtUiServicesDialogsTest, TheSaveDialogGivesTheFileAndTheChosenFilterEntry) {
  QTemporaryDir folder;
  const std::string file = folder.path().toStdString() + "/show.html";
  QtUiServices services;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    // Position 1 in Qt's list, counted from 0, is the second entry; the services count from 1,
    // hence the filterIndex of 2 expected below.
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    dialog.selectFile(QString::fromStdString(file));
    // QFileDialog makes accept() protected, while QDialog has it public. The call through the base
    // is still virtual, so the file dialog's own accept runs.
    static_cast<QDialog&>(dialog).accept();
  });
  const std::optional<SaveFileChoice> choice = services.saveFileChoice(
      {"Save As", folder.path().toStdString(), "",
       "Single Motor Program (*.smp) | *.smp|Single Motor Program HTML (*.html)|*.html"});
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->fileName, file);
  EXPECT_EQ(choice->filterIndex, 2);
}

TEST(QtUiServicesDialogsTest, FileDialogsAddTheDefaultExtensionToANameWithoutOne) {
  QTemporaryDir folder;
  const std::string typed = folder.path().toStdString() + "/runs";
  QtUiServices services;
  QStringList filters;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    filters = dialog.nameFilters();
    dialog.selectFile(QString::fromStdString(typed));
    static_cast<QDialog&>(dialog).accept();
  });
  FileDialogRequest request{"Save As", folder.path().toStdString(), "",
                            "Tuner History files (*.tnh)|*.tnh||"};
  // The typed name ends in "runs" without an extension, so the answer must end in "runs.tnh".
  request.defaultExtension = "tnh";
  const std::optional<SaveFileChoice> choice = services.saveFileChoice(request);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->fileName, typed + ".tnh");
  EXPECT_EQ(filters.size(), 1) << "the closing empty pair names no entry";
}

// Every entry shows its patterns once: a description that already names them stays as it
// stands; one that does not gets them added.
TEST(QtUiServicesDialogsTest, FileDialogsShowEachEntrysPatternsOnce) {
  struct Case {
    const char* filter;
    QStringList shown;
  };
  // In the last case "Text (*.txt; *.csv)" stays unchanged although its spacing differs from the
  // pattern part. "Programs" gets its patterns added, separated by a space in place of the
  // semicolon. "(images)" has parentheses but names no pattern, so "(*.png)" is added.
  const Case cases[] = {
      {"Single Motor Program (*.smp) | *.smp|Single Motor Program HTML (*.html)|*.html",
       {"Single Motor Program (*.smp)", "Single Motor Program HTML (*.html)"}},
      {"Data Exchange File (*.dxf)|*.dxf|Microsoft Excel (*.xls)|*.xls|Plain Text (*.txt)|*.txt",
       {"Data Exchange File (*.dxf)", "Microsoft Excel (*.xls)", "Plain Text (*.txt)"}},
      {"Tuner History files (*.tnh)|*.tnh||", {"Tuner History files (*.tnh)"}},
      {"Text (*.txt; *.csv)|*.txt;*.csv|Programs|*.mmp;*.smp|(images)|*.png",
       {"Text (*.txt; *.csv)", "Programs (*.mmp *.smp)", "(images) (*.png)"}},
  };
  QtUiServices services;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    QStringList filters;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
      filters = dialog.nameFilters();
      // Comparing addresses picks out the first case, so just one screenshot is kept.
      if (&c == &cases[0]) testing::keepScreenshot(dialog, "file-dialog-filters");
      dialog.reject();
    });
    EXPECT_FALSE(services.openFileName({"Open", "/", "", c.filter}).has_value());
    EXPECT_EQ(filters.join(" ;; ").toStdString(), c.shown.join(" ;; ").toStdString());
  }
}

TEST(QtUiServicesDialogsTest, TheFontDialogGivesTheChosenFontOrNothing) {
  QtUiServices services;
  whenShown<QFontDialog>([](QFontDialog& dialog) {
    // Family, size and weight all differ from the font the dialog starts with, so handing back the
    // initial font would fail the test.
    QFont font("DejaVu Sans Mono", 13);
    font.setBold(true);
    dialog.setCurrentFont(font);
    dialog.accept();
  });
  const std::optional<FontChoice> chosen = services.fontDialog({"DejaVu Sans", 9, false, false});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->family, "DejaVu Sans Mono");
  EXPECT_EQ(chosen->pointSize, 13);
  EXPECT_TRUE(chosen->bold);
  whenShown<QFontDialog>([](QFontDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(services.fontDialog({"DejaVu Sans", 9, false, false}).has_value());
}

TEST(QtUiServicesDialogsTest, ThePrintDialogGivesCopiesRangeAndTheOutputFile) {
  QTemporaryDir folder;
  const std::string pdf = folder.path().toStdString() + "/out.pdf";
  QtUiServices services;
  whenShown<QPrintDialog>([&](QPrintDialog& dialog) {
    // As a user who chooses a PDF file, two copies and pages 2 to 3.
    dialog.printer()->setOutputFileName(QString::fromStdString(pdf));
    dialog.printer()->setCopyCount(2);
    dialog.printer()->setPrintRange(QPrinter::PageRange);
    dialog.printer()->setFromTo(2, 3);
    // The qualified call skips virtual dispatch, so no accept() of a print dialog class runs. The
    // choices above were set on the printer itself, not in the dialog's fields.
    dialog.QDialog::accept();
  });
  // One copy, pages 1 to 4 out of 1 to 4. The choice made above, two copies of pages 2 to 3, lies
  // within those limits and differs from each offered value.
  const std::optional<PrintChoice> choice = services.printDialog({1, 1, 4, 1, 4});
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->copies, 2);
  EXPECT_TRUE(choice->pageRange);
  EXPECT_EQ(choice->fromPage, 2);
  EXPECT_EQ(choice->toPage, 3);
  EXPECT_EQ(choice->outputFile, pdf);
  whenShown<QPrintDialog>([](QPrintDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(services.printDialog({1, 1, 4, 1, 4}).has_value());
}

}  // namespace
}  // namespace tavlo
