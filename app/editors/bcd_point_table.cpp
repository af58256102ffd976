// The BCD editor's point table: clicks that select a point or open a cell editor over a cell,
// the commit of an edited cell, and the point toolbar's create, update, delete and run.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <chrono>

#include "app/editors/bcd_program_form.h"
#include "app/editors/bcd_services.h"
#include "app/shell/axis_value_format.h"
#include "app/shell/required.h"
#include "app/shell/shell_state.h"
#include "library/datasets/data_set.h"
#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/single_motor_program.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/value_rules.h"

namespace tavlo::editors {
namespace {

// The first of the sections (numbered from 1) that holds the position strictly inside it; -1.
template <class Start, class Size>
int16_t sectionAt(int count, int position, Start start, Size size) {
  for (int i = 0; i < count; ++i) {
    const float left = static_cast<float>(start(i));
    // Both borders are left out: with sections from 0 to 30 and 30 to 60, position 29 gives 1, 31
    // gives 2, and 30 gives -1.
    if (left < position && position < left + static_cast<float>(size(i)))
      return static_cast<int16_t>(i + 1);
  }
  return -1;
}

std::string single(double value) {
  return tavlo::singleToText(static_cast<float>(value));
}

std::string rectangleText(const QRect& r) {
  return "[" + single(r.left()) + " , " + single(r.top()) + " , " + single(r.width()) + " , " +
         single(r.height()) + "]";
}

void invalidData(const std::string& text) {
  bcdBox(text, "Invalid data", MessageButtons::Ok, MessageIcon::Exclamation);
}

}  // namespace

// ---- Hit tests.

int16_t BcdProgramForm::columnAtX(int x) const {
  // The header's sections have widths even when the table has no rows, so without this test a
  // click in an empty table would still hit a column.
  if (nodeList_->rowCount() == 0) return -1;
  const QHeaderView& header = *nodeList_->horizontalHeader();
  // Viewport positions move with scrolling and so match mouse coordinates, which are taken from
  // the viewport as well.
  return sectionAt(
      nodeList_->columnCount(), x, [&](int i) { return header.sectionViewportPosition(i); },
      [&](int i) { return header.sectionSize(i); });
}

int16_t BcdProgramForm::rowAtY(int y) const {
  return sectionAt(
      nodeList_->rowCount(), y, [this](int i) { return nodeList_->rowViewportPosition(i); },
      [this](int i) { return nodeList_->rowHeight(i); });
}

// ---- The points of the rows.

std::shared_ptr<korrin::Node> BcdProgramForm::pointAt(int16_t row) const {
  // Rows count from 1. A row has to exist in the table and in the collection, as the two counts
  // need not agree.
  if (!nodes_ || row < 1 || row > nodeList_->rowCount() || row > nodes_->count()) return nullptr;
  return nodes_->itemAs<korrin::Node>(row);
}

int16_t BcdProgramForm::rowOfPoint(int32_t key) const {
  // The collection is searched by the point's key as text, and the position found there is the
  // row. Key 0 stands for no point.
  if (!nodes_ || key == 0) return -1;
  const int32_t position = nodes_->positionOf(std::to_string(key));
  if (position < 1 || position > nodeList_->rowCount()) return -1;
  return static_cast<int16_t>(position);
}

int32_t BcdProgramForm::pathKey() const {
  return path_ ? path_->key() : 0;
}

void BcdProgramForm::followRememberedPoints() {
  // Points are remembered by key because rows can move. If the edited point has key 7 and now
  // stands in row 5, editRow_ becomes 5 and the editor moves there; if the point is gone, the edit
  // is dropped without being stored.
  const bool editorOpen = txtEditCell_->isVisible() || cmbEditCell_->isVisible();
  if (editorOpen) {
    const int16_t row = rowOfPoint(editKey_);
    if (row < 0) {
      enterCreateMode();
      return;
    }
    editRow_ = row;
    const QRect cell =
        nodeList_->visualRect(nodeList_->model()->index(editRow_ - 1, editColumn_ - 1));
    // Both editors are moved, so it does not matter which one is open; their size stays as
    // openCellEditor set it.
    txtEditCell_->move(cell.topLeft());
    cmbEditCell_->move(cell.topLeft());
  }
  if (pointAction_ == "update") {
    const int16_t row = rowOfPoint(clickKey_);
    if (row < 0)
      enterCreateMode();
    else
      clickRow_ = row;
  }
}

// ---- Clicks.

bool BcdProgramForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nodeList_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      tableMousePressed(mouse->buttons(), mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // The press has selected the row; the click acts on it.
      tableClicked();
    }
  }
  // The mouse events are watched but not consumed here, so the table still gets them and selects
  // its row.
  return QMainWindow::eventFilter(watched, event);
}

void BcdProgramForm::tableMousePressed(Qt::MouseButtons buttons, const QPoint& at) {
  shell::windowLog(korrin::LogLevel::DEVELOPER, "nodeList" + rectangleText(nodeList_->geometry()) +
                                                    ", x=" + single(at.x()) +
                                                    " y=" + single(at.y()));
  // The press only records the buttons and the cell for tableClicked. On release the mouse event
  // no longer lists the released button as held, so it could not be asked then.
  mouseButton_ = buttons;
  clickColumn_ = columnAtX(at.x());
  clickRow_ = rowAtY(at.y());
}

void BcdProgramForm::tableClicked() {
  // 1.
  const QList<QTableWidgetItem*> selected = nodeList_->selectedItems();
  if (!selected.isEmpty()) {
    const int row = selected.front()->row();
    QRect rowRect = nodeList_->visualRect(nodeList_->model()->index(row, 0));
    rowRect.setRight(
        nodeList_->visualRect(nodeList_->model()->index(row, nodeList_->columnCount() - 1))
            .right());
    shell::windowLog(korrin::LogLevel::DEVELOPER, "selectedItem" + rectangleText(rowRect));
  }
  // 2. An open editor is committed first; a refused value keeps it open on its own cell.
  if ((txtEditCell_->isVisible() || cmbEditCell_->isVisible()) &&
      (clickColumn_ != editColumn_ || clickRow_ != editRow_) &&
      !commitCellEdit(editRow_, editColumn_))
    return;
  // 3.
  if ((mouseButton_ & Qt::LeftButton) && !(mouseButton_ & Qt::RightButton)) {
    // Column 1 chooses a point for the toolbar, and the columns after it open an editor. A click
    // outside the rows or with another button ends in create mode below.
    if (clickColumn_ == 1 && clickRow_ > 0) {
      const std::shared_ptr<korrin::Node> point = pointAt(clickRow_);
      if (!point) return;
      clickKey_ = point->key();
      createButton_->setText("Update Point");
      pointAction_ = "update";
      setPointButtons(true, true, true);
      return;
    }
    if (clickColumn_ > 1 && clickRow_ >= 1) {
      const std::shared_ptr<korrin::Node> point = pointAt(clickRow_);
      if (!point) return;
      // The toolbar is off while a cell is edited, until a click on column 1 or create mode
      // switches it on again.
      setPointButtons(false, false, false);
      editColumn_ = clickColumn_;
      editRow_ = clickRow_;
      editKey_ = point->key();
      openCellEditor();
      return;
    }
  }
  // 4.
  enterCreateMode();
}

void BcdProgramForm::openCellEditor() {
  // The remembered row and column count from 1, the table's model from 0.
  const QRect cell =
      nodeList_->visualRect(nodeList_->model()->index(editRow_ - 1, editColumn_ - 1));
  if (editColumn_ == modeColumn_) {
    cmbEditCell_->move(cell.left(), cell.top());
    // The box takes the cell's width but keeps its own height, which may differ from the row's.
    cmbEditCell_->resize(cell.width(), cmbEditCell_->sizeHint().height());
    const std::shared_ptr<korrin::Node> point = pointAt(editRow_);
    // A missing point or a mode other than 1 shows entry 0. The commit stores the index as the
    // mode, so the entries must stand in the order of the mode numbers.
    cmbEditCell_->setCurrentIndex(point && point->mode() == 1 ? 1 : 0);
    cmbEditCell_->show();
    cmbEditCell_->setFocus();
    return;
  }
  txtEditCell_->setGeometry(cell);
  const QTableWidgetItem* item = nodeList_->item(editRow_ - 1, editColumn_ - 1);
  txtEditCell_->setText(item ? item->text() : QString());
  txtEditCell_->show();
  txtEditCell_->setFocus();
  // Puts the cursor behind the text without selecting it, so typing adds to the old value instead
  // of replacing it.
  txtEditCell_->end(false);
}

void BcdProgramForm::enterCreateMode() {
  // This is the state with no chosen point: only Create is enabled, and an open cell edit is
  // closed without being stored.
  createButton_->setText("Create Point");
  pointAction_ = "create";
  clickKey_ = 0;
  setPointButtons(true, false, false);
  hideCellEditors();
}

void BcdProgramForm::setPointButtons(bool create, bool run, bool remove) {
  createButton_->setEnabled(create);
  runButton_->setEnabled(run);
  deleteButton_->setEnabled(remove);
}

void BcdProgramForm::hideCellEditors() {
  txtEditCell_->hide();
  txtEditCell_->clear();
  cmbEditCell_->hide();
  // Key 0 marks that no edit is open; editRow_ and editColumn_ keep their last values and tell
  // nothing by themselves.
  editKey_ = 0;
}

// ---- Commit.

bool BcdProgramForm::commitCellEdit(int16_t row, int16_t column) {
  // True means that the value is stored and the editor closed. Each branch changes the point first
  // and then stores it with updateNode; when that answers false, the old value is put back, so the
  // point does not keep a value that was not stored.
  if (row == -1 || column == -1) return false;
  // The edited point is the one the editor was opened on, wherever a refill has moved it.
  const std::shared_ptr<korrin::Node> point =
      row == editRow_ && editKey_ != 0 ? pointAt(rowOfPoint(editKey_)) : pointAt(row);
  if (!point || column <= 1) return false;
  const int32_t motors = bcdMotorCount();
  const QString text = txtEditCell_->text();
  QTableWidgetItem* item = nodeList_->item(row - 1, column - 1);
  try {
    if (column == 2) {
      const std::string name = text.toStdString();
      // An unchanged name skips the check, so leaving the cell without an edit does not bring up
      // the box.
      if (name != point->name() && !dataset_->isValidNodeName(name, pathKey())) {
        invalidData("Please enter valid point name!");
        txtEditCell_->setFocus();
        return false;
      }
      const std::string previous = point->name();
      point->setName(name);
      if (!dataset_->updateNode(point, path_)) {
        point->setName(previous);
        operationFailed("Update Point", "The point " + previous + " could not be stored.");
        return false;
      }
      if (item) item->setText(text);
      hideCellEditors();
      raiseBcdChanged();
      return true;
    }
    if (column == modeColumn_) {
      const int16_t previous = point->mode();
      point->setMode(static_cast<int16_t>(cmbEditCell_->currentIndex()));
      if (!dataset_->updateNode(point, path_)) {
        point->setMode(previous);
        operationFailed("Update Point", "The point " + point->name() + " could not be stored.");
        return false;
      }
      if (item) item->setText(QString::fromStdString(bcdPrograms().getModeName(point->mode())));
      hideCellEditors();
      regenerate();
      return true;
    }
    if (column == speedColumn_ || column == accelerationColumn_) {
      const std::optional<double> number = shell::typedNumber(text);
      // Rounding comes before the range test: 0.5 becomes 0 and is refused, while 100.4 becomes
      // 100 and is accepted.
      const double whole = number ? tavlo::roundHalfEven(*number) : 0;
      // 1 to 100: a speed or acceleration of 0 would end a motor's table at that point.
      if (!number || whole < 1 || whole > 100) {
        invalidData("Only percentage [0 - 100] values are allowed!");
        txtEditCell_->setFocus();
        return false;
      }
      const bool speed = column == speedColumn_;
      const int16_t previous = speed ? point->speed() : point->acceleration();
      speed ? point->setSpeed(static_cast<int16_t>(whole))
            : point->setAcceleration(static_cast<int16_t>(whole));
      if (!dataset_->updateNode(point, path_)) {
        speed ? point->setSpeed(previous) : point->setAcceleration(previous);
        operationFailed("Update Point", "The point " + point->name() + " could not be stored.");
        return false;
      }
      if (item) item->setText(text);
      hideCellEditors();
      regenerate();
      return true;
    }
    // The axis values start behind the first two columns: column 3 belongs to motor 1, and with 4
    // motors the last one is column 6.
    if (column >= 3 && column <= 2 + motors) {
      const int16_t motor = static_cast<int16_t>(column - 2);
      std::optional<int32_t> counts;
      if (dataset_->isValidAxisValue(text.toStdString())) {
        try {
          shell::AxisValueFormat format;
          counts = format.countsOf(motor, *shell::typedNumber(text));
        } catch (const AutomationError&) {
          // A count beyond 32 bits: refused like any other unusable number.
        }
      }
      if (!counts) {
        invalidData("Only numeric values are allowed!");
        txtEditCell_->setFocus();
        return false;
      }
      const int32_t previous = point->axis(motor);
      // The point holds the motor's counts, while the cell goes on showing the number as it was
      // typed.
      point->setAxis(motor, *counts);
      if (!dataset_->updateNode(point, path_)) {
        point->setAxis(motor, previous);
        operationFailed("Update Point", "The point " + point->name() + " could not be stored.");
        return false;
      }
      if (item) item->setText(text);
      hideCellEditors();
      regenerate();
      raiseBcdChanged();
      return true;
    }
  } catch (const std::exception& e) {
    // An exception closes the editor and gives up the edit, unlike a refused value, which leaves
    // it open for another try.
    hideCellEditors();
    operationFailed("Update Point", descriptionOf(e));
  }
  // Also reached for a column that none of the branches takes.
  return false;
}

// ---- The point toolbar.

int32_t BcdProgramForm::currentPosition(int32_t motor) const {
  return bcdMotor(motor).position();
}

void BcdProgramForm::createOrUpdatePoint() {
  if (!nodes_) return;
  // Worked out before the try block, because the handler needs it for its message too.
  const std::string operation = pointAction_ == "update" ? "Update Point" : "Create Point";
  try {
    const int32_t motors = bcdMotorCount();
    if (pointAction_ == "create") {
      // The new point would be one more, so the limit itself is already refused: with a limit of
      // 12, a point can be added to 11 but not to 12.
      if (nodes_->count() >= maxPoints_) {
        const std::string text = "Maximum allowed points for BCD programming (" +
                                 std::to_string(maxPoints_) + ") is exceeded.";
        bcdBox(text, "BCD programming limit exceeded", MessageButtons::Ok,
               MessageIcon::Exclamation);
        shell::windowLog(korrin::LogLevel::WARNING, text);
        return;
      }
      auto point = korrin::Node::create();
      for (int16_t i = 1; i <= motors; ++i)
        point->setAxis(i, currentPosition(i));
      if (!dataset_->insertNode(point, pathKey(), nullptr)) {
        operationFailed(operation, "The new point could not be stored.");
        return;
      }
    } else {
      // The point that was clicked, found by its key: a refill may have moved it.
      const std::shared_ptr<korrin::Node> point = pointAt(rowOfPoint(clickKey_));
      // If the clicked point has gone meanwhile, nothing is stored and the toolbar falls back to
      // Create.
      if (!point) {
        enterCreateMode();
        return;
      }
      // All old axis values are kept so that a refused store can put them back. The array counts
      // from 0, the axes from 1.
      korrin::Node::Axes previous{};
      for (int16_t i = 1; i <= motors; ++i) {
        previous[static_cast<size_t>(i - 1)] = point->axis(i);
        point->setAxis(i, currentPosition(i));
      }
      if (!dataset_->updateNode(point, path_)) {
        for (int16_t i = 1; i <= motors; ++i)
          point->setAxis(i, previous[static_cast<size_t>(i - 1)]);
        operationFailed(operation, "The point " + point->name() + " could not be stored.");
        return;
      }
    }
  } catch (const std::exception& e) {
    operationFailed(operation, descriptionOf(e));
    return;
  }
  // Reached only when the point was stored; the failures have returned above.
  fill();
  raiseBcdChanged();
}

void BcdProgramForm::deletePoint() {
  // The point is looked up by its key at this moment, so a row that has moved since the click does
  // not lead to another point being deleted.
  const std::shared_ptr<korrin::Node> point = pointAt(rowOfPoint(clickKey_));
  if (!point) {
    enterCreateMode();
    return;
  }
  const std::string name = point->name();
  if (bcdBox("Are you sure you want to delete the point " + name + "?", "Delete Point " + name,
             MessageButtons::YesNo, MessageIcon::Exclamation) == MessageAnswer::Yes) {
    try {
      dataset_->deleteNode(point, pathKey());
      // Success is read from the collection, not from deleteNode: a key that is still there means
      // that the point was not removed.
      if (nodes_->contains(std::to_string(point->key()))) {
        operationFailed("Delete Point", "The point " + name + " could not be deleted.");
        return;
      }
    } catch (const std::exception& e) {
      operationFailed("Delete Point", descriptionOf(e));
      return;
    }
  }
  fill();
  raiseBcdChanged();
}

void BcdProgramForm::runSelected() {
  // A steady clock is used so that setting the system time during the travel does not change the
  // result.
  const auto start = std::chrono::steady_clock::now();
  try {
    withControlsOff([this] {
      const int32_t motors = bcdMotorCount();
      // The points are gathered before the first move, so a selection that changes during the
      // travel does not alter the run.
      std::vector<std::shared_ptr<korrin::Node>> points;
      for (int16_t row = 1; row <= nodeList_->rowCount(); ++row) {
        // The cell in the first column decides whether a row counts as selected.
        const QTableWidgetItem* item = nodeList_->item(row - 1, 0);
        if (item && item->isSelected())
          if (auto point = pointAt(row)) points.push_back(std::move(point));
      }
      for (const std::shared_ptr<korrin::Node>& point : points) {
        // Every motor gets its target before the wait, so the motors of one point can travel
        // together, and the next point begins only after the wait has ended.
        for (int16_t m = 1; m <= motors; ++m)
          bcdMotor(m).goToPosition(point->axis(m), 500000, 100);
        // Without motors there is nothing to wait for, and the motor group is not asked for.
        if (motors > 0) shell::required(bcdSlides().AllMotors()).WaitForStop(-1, false);
      }
    });
  } catch (const std::exception& e) {
    // A failure ends the whole run: the remaining points are not visited and no travel time is
    // shown.
    operationFailed("Run Selected", descriptionOf(e));
    return;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  setStatus("Total travel time for selected point(s) = " + single(elapsed.count()) + " seconds.");
}

}  // namespace tavlo::editors
