// The Qt UI services' boxes in their asynchronous form: the call returns with the box open over
// its owner window (window-modal), the click of a button gives its answer to the callback, and a
// box closed by its caller gives none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "platform/ui/qt_ui_services.h"

namespace tavlo {
namespace {

template <class T>
T* openBox() {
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

TEST(QtUiServicesBoxesTest, AnInputBoxGivesItsTextOrNoneAndAClosedBoxGivesNothing) {
  QWidget owner;
  owner.show();
  QtUiServices services;
  std::optional<std::optional<std::string>> answer;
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
  QPointer<QMessageBox> box = openBox<QMessageBox>();
  ASSERT_NE(box, nullptr);
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(box.isNull() || !box->isVisible());
}

}  // namespace
}  // namespace tavlo
