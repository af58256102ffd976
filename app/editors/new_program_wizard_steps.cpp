// The New Program wizard's steps: Next page by page, the dispensing, pick-and-place and BCD
// pages, and Finish, which writes the program and opens it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <filesystem>

#include "app/editors/bcd_program_creation.h"
#include "app/editors/bcd_services.h"
#include "app/editors/dataset_tree_nodes.h"
#include "app/editors/new_program_wizard.h"
#include "app/shell/application.h"
#include "app/shell/axis_value_format.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/program_windows.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/threaded_window.h"
#include "basic/extension_registry.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/script/program_data.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/collection.h"

namespace tavlo::editors {
namespace {

constexpr const char* kTitle = "Create New Program";

void exclamation(const std::string& text, const std::string& title) {
  bcdBox(text, title, MessageButtons::Ok, MessageIcon::Exclamation);
}

// Reports a failure twice: in the log, and in a box under the wizard's title. The callers stay on
// their page afterwards.
void failed(const std::string& text) {
  shell::windowLog(korrin::LogLevel::Error, text);
  exclamation(text, kTitle);
}

// The node's parent; a node without one is no node of a dataset.
const QTreeWidgetItem& parentOf(const QTreeWidgetItem& node) {
  if (!node.parent()) throw AutomationError(ErrorNumber::ObjectVariableNotSet);
  return *node.parent();
}

// Takes the key of a dataset node or of one of its folders, since both carry the dataset's number:
// callers pass a path's parent or a points folder as well as the dataset node. The temporary
// string lives until the lookup returns, so viewing it here is valid.
std::shared_ptr<korrin::DataSet> datasetOfKey(const std::string& treeKey) {
  return bcdDataSets().dataSets()->itemAs<korrin::DataSet>(
      std::string_view(std::to_string(databaseKeyOf(treeKey))));
}

// The path of a path node of a tree (its parent is its dataset's "Paths").
std::shared_ptr<korrin::NodePath> pathOfNode(const QTreeWidgetItem& node) {
  const auto dataset = datasetOfKey(treeKeyOf(parentOf(node)));
  return dataset->paths()->itemAs<korrin::NodePath>(
      std::string_view(std::to_string(databaseKeyOf(treeKeyOf(node)))));
}

// Accepts null, so callers can pass the tree's current item unchecked. The ending is compared
// exactly: a key ending in "paths" is not taken for a path.
bool isPathNode(const QTreeWidgetItem* item) {
  return item && treeKeyOf(*item).ends_with("path");
}

// Compares the paths as text after removing "." and ".." steps, so "a/./b.mmp" equals "a/b.mmp".
// Neither file has to exist, which matters for a program that is yet to be created.
bool samePath(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// Text that is no number counts as 0, so collecting the values of a page never stops at a
// half-typed field.
double typedOrZero(const QLineEdit& field) {
  return shell::typedNumber(field.text()).value_or(0.0);
}

}  // namespace

// Runs the step of the page shown and moves on. Where a step can fail, the page change comes after
// it, so an exception leaves the user on the same page with a message.
void NewProgramWizard::next() {
  try {
    switch (page()) {
      case KindPage:
        // The name is checked before the first page is left, because the field is not on the later
        // pages and could not be corrected there.
        if (!bcdProgramData().isValidProgramName(txtProgramName_->text().toStdString())) {
          exclamation("Program name is not valid. Please enter the valid program name.",
                      "Invalid program name");
          return;
        }
        switch (kind()) {
          case Kind::MultiMotor:
            showPage(TaskPage);
            // Checking the option from here emits no clicked signal, so its handler does not run.
            // For this reason Next is switched off explicitly after the switch, for all three
            // blank templates alike.
            optBlank_->setChecked(true);
            break;
          case Kind::Bcd:
            showPage(BcdTaskPage);
            optBCDBlank_->setChecked(true);
            break;
          case Kind::SingleMotor:
            showPage(SingleMotorTaskPage);
            optSMPBlank_->setChecked(true);
            break;
        }
        cmdNext_->setEnabled(false);
        return;
      case TaskPage:
        if (optDispensing_->isChecked()) {
          showPage(DispensingPathsPage);
          cmdNext_->setEnabled(true);
        } else if (optPalletizing_->isChecked()) {
          showPage(GridPage);
          cmdNext_->setEnabled(true);
        } else if (optMMPPickAndPlace_->isChecked()) {
          showPage(PickAndPlacePage);
          // Nothing can be written until home, pick and places are all chosen, so Finish goes off
          // together with Next. updatePickAndPlaceButtons() turns both on again.
          for (QPushButton* off : {cmdNext_, cmdFinish_, cmdMMPHome_, cmdMMPPick_, cmdMMPPlaces_})
            off->setEnabled(false);
        }
        return;
      case DispensingPathsPage:
        // Only the dispensing page has this extra condition. With at least one path listed it
        // falls through to the step it shares with the grid and pick-and-place pages.
        if (lstPaths_->count() == 0) {
          exclamation("There are no paths for generating the program.", "Invalid input");
          return;
        }
        [[fallthrough]];
      case GridPage:
      case PickAndPlacePage: {
        // The work is done on a copy that replaces prepared_ only when it is complete. If a
        // template can't be read, prepared_ keeps its earlier state instead of a half-made text.
        ProgramTexts texts = prepared_;
        prepareTexts(texts, false);
        prepared_ = std::move(texts);
        // The texts must be made before the page changes, since prepareTexts() goes by the page
        // shown. Next is switched off because both motion pages are the last of their way.
        cmdNext_->setEnabled(false);
        // Dispensing asks for speed and acceleration in display units; the grid and pick-and-place
        // programs ask for percentages.
        showPage(page() == DispensingPathsPage ? AbsoluteMotionPage : PercentageMotionPage);
        return;
      }
      case BcdTaskPage:
        // Finish stays off on the points page until bcdNodeClicked() accepts a selection. With the
        // blank template checked, nothing happens here.
        if (optBCDSelect_->isChecked()) {
          showPage(BcdPointsPage);
          cmdNext_->setEnabled(false);
          cmdFinish_->setEnabled(false);
        }
        return;
      default:
        return;
    }
  } catch (const std::exception& e) {
    failed("Can't prepare the program -> " + descriptionOf(e));
  }
}

// Collects what the templates need from the current configuration, anew at each call, so a slide
// changed in the meantime is taken into account.
ProgramTemplates NewProgramWizard::templates() const {
  korrin::Configuration& configuration = bcdConfiguration();
  std::vector<std::optional<TemplateSlide>> slides;
  for (int32_t i = 1; i <= bcdMotorCount(); ++i) {
    std::optional<TemplateSlide> fitted;
    try {
      if (const auto slide = configuration.slideOfMotor(i))
        fitted = TemplateSlide{slide->pitch(), slide->motorType(), slide->maxSpeed(),
                               slide->maxAcceleration()};
    } catch (const std::exception&) {
      // A motor record without a slide: a conversion that needs it says so.
    }
    // An entry is added even for a motor without a slide, so that position i - 1 belongs to motor
    // i. If only motors 1 and 3 have slides, the list is slide, none, slide.
    slides.push_back(fitted);
  }
  const shell::ShellState& state = shell::shellState();
  return ProgramTemplates(state.path(state.dataFolder) + "/wizards", bcdUtils(),
                          shell::required(shell::required(state.serviceLocator).measurement()),
                          configuration.unit(), std::move(slides));
}

GridValues NewProgramWizard::gridValues() const {
  // The values are matched by position: first the two lengths, then the two deltas. Their order
  // has to follow the fields of GridValues.
  return {typedOrZero(*txtX_), typedOrZero(*txtY_), typedOrZero(*txtXdelta_),
          typedOrZero(*txtYdelta_)};
}

MotionValues NewProgramWizard::motionValues() const {
  // The values go by position, percentages before absolute ones. All four are passed whichever
  // motion page is shown; the page the user did not see supplies the values load() put there.
  return {typedOrZero(*txtSpeedPercentage_), typedOrZero(*txtAccelerationPercentage_),
          typedOrZero(*txtSpeedAbsolute_), typedOrZero(*txtAccelerationAbsolute_)};
}

// Extends the given texts by what the page shown contributes. Next and Finish share it, so
// pressing Finish directly on the grid page builds the same body and append as going through Next.
void NewProgramWizard::prepareTexts(ProgramTexts& texts, bool forFinish) const {
  const int shown = page();
  const ProgramTemplates steps = templates();
  const std::vector<std::string> paths = pathEntries();
  switch (shown) {
    case DispensingPathsPage:
      ProgramTemplates::buildDispensingBody(texts, paths);
      break;
    case GridPage:
      steps.readPalletizingBody(texts, gridValues());
      steps.readPalletizingAppend(texts);
      break;
    case PickAndPlacePage:
      // The buttons already require all three choices. The test protects the dereferences below,
      // and its exception reaches the user as a message from next() or finish().
      if (!homeNode_ || !pickNode_ || !placeNodes_)
        throw std::runtime_error("Home, pick and places are not all chosen.");
      steps.readPickAndPlaceBody(texts, placeNodes_->size());
      steps.readPickAndPlaceAppend(texts, *homeNode_, *pickNode_, *placeNodes_);
      break;
    // The body was made when Next left the earlier page and is already in the texts, so only the
    // speeds remain to be filled in.
    case AbsoluteMotionPage:
    case PercentageMotionPage:
      break;
    // The other pages leave without filling speeds. This is how a blank program finished from the
    // first page or the task page keeps its texts as given.
    default:
      return;
  }
  // Speeds are filled only into the copy made by Finish. prepared_ stays without them, so after a
  // failed Finish the user can change the speed and press Finish again.
  if (forFinish) steps.fillTemplateSpeeds(texts, task_, motionValues(), paths);
}

// Returns the entries as "dataset.path", in the order of the list.
std::vector<std::string> NewProgramWizard::pathEntries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < lstPaths_->count(); ++i)
    entries.push_back(lstPaths_->item(i)->text().toStdString());
  return entries;
}

// --- Dispensing page ---

void NewProgramWizard::dispensingNodeClicked(QTreeWidgetItem* item) {
  // A click in the tree withdraws Remove, which belongs to the list. Add is enabled only when the
  // node is a path that can be found and has at least one point; a failed lookup is logged and
  // leaves it off.
  cmdDispensingRemove_->setEnabled(false);
  bool add = false;
  if (isPathNode(item)) {
    try {
      add = pathOfNode(*item)->size() >= 1;
      if (!add)
        shell::windowLog(korrin::LogLevel::WARNING,
                         "The selected path doesn't have any points in it.");
    } catch (const std::exception& e) {
      shell::windowLog(korrin::LogLevel::WARNING,
                       "Can't find the selected path -> " + descriptionOf(e));
    }
  }
  cmdDispensingAdd_->setEnabled(add);
}

// Repeats the test of a single click first, so a double click on a folder or an empty path adds
// nothing.
void NewProgramWizard::dispensingNodeDoubleClicked(QTreeWidgetItem* item) {
  dispensingNodeClicked(item);
  if (cmdDispensingAdd_->isEnabled()) addSelectedPath();
}

void NewProgramWizard::addSelectedPath() {
  QTreeWidgetItem* item = treeData_->currentItem();
  if (!isPathNode(item)) return;
  try {
    const auto dataset = datasetOfKey(treeKeyOf(parentOf(*item)));
    const auto path = pathOfNode(*item);
    // The entry serves as display text, as the key for finding duplicates and as the name from
    // which checkPathsConnected() finds the path again. Its form, dataset, dot, path, must stay
    // the same in all three uses.
    const std::string entry = dataset->name() + "." + path->name();
    if (!lstPaths_->findItems(QString::fromStdString(entry), Qt::MatchExactly).isEmpty()) {
      shell::windowLog(korrin::LogLevel::WARNING, "Can't add the same path again!");
      exclamation("Can't add the same path again!", "Duplicate path error");
      return;
    }
    // The name goes into the program's text: only a name the program can reach is taken, so a
    // stored name can never change what the program does.
    if (!basic::ExtensionRegistry::isDottedName(entry)) {
      const std::string text = "Can't add the path " + entry +
                               ": a program can't reach a path by this name. Rename the path or "
                               "its dataset in the dataset window.";
      shell::windowLog(korrin::LogLevel::WARNING, text);
      exclamation(text, "Error while adding path");
      return;
    }
    lstPaths_->addItem(QString::fromStdString(entry));
    const int count = lstPaths_->count();
    // The new path stands at the end, so the only new join is the one with the entry before it. A
    // gap brings a warning, but the path stays in the list.
    if (count >= 2) checkPathsConnected(lstPaths_->item(count - 2)->text().toStdString(), entry);
    cmdDispensingRemove_->setEnabled(count > 0);
  } catch (const std::exception& e) {
    const std::string text = "Received error while adding path -> " + descriptionOf(e);
    shell::windowLog(korrin::LogLevel::Error, text);
    exclamation(text, "Error while adding path");
  }
}

void NewProgramWizard::removeSelectedPath() {
  const QList<QListWidgetItem*> selected = lstPaths_->selectedItems();
  if (!selected.isEmpty()) {
    const int position = lstPaths_->row(selected.front());
    const int countBefore = lstPaths_->count();
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete lstPaths_->takeItem(position);
    // A new join arises only when an entry from the middle goes. With A, B, C and B removed,
    // position is 1 and countBefore 3, so A at 0 is compared with C, now at 1. Removing the first
    // or the last entry joins nothing new.
    if (lstPaths_->count() > 1 && position > 0 && position < countBefore - 1)
      checkPathsConnected(lstPaths_->item(position - 1)->text().toStdString(),
                          lstPaths_->item(position)->text().toStdString());
  }
  cmdDispensingRemove_->setEnabled(lstPaths_->count() > 0);
}

// Warns unless the end of the first path is shown to equal the start of the second. A path that is
// not found, a missing end point or an exception also leads to the warning; the list is not
// changed.
void NewProgramWizard::checkPathsConnected(const std::string& first, const std::string& second) {
  auto pathNamed = [](const std::string& entry) -> std::shared_ptr<korrin::NodePath> {
    // Splits at the first dot: "Plate.Edge" gives the dataset "Plate" and the path "Edge".
    const size_t dot = entry.find('.');
    const auto dataset = bcdDataSets().getDatasetByName(entry.substr(0, dot));
    return dataset ? dataset->getPathByName(entry.substr(dot + 1)) : nullptr;
  };
  try {
    const auto from = pathNamed(first);
    const auto to = pathNamed(second);
    const auto end = from ? from->getEndNode(true) : nullptr;
    const auto start = to ? to->getBeginningNode() : nullptr;
    if (end && start && end->equals(*start)) return;
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING, "Can't compare the paths " + first + " and " +
                                                    second + " -> " + descriptionOf(e));
  }
  exclamation("Paths " + first + " and " + second +
                  " are not connected which might result in unintended motion!",
              "Not connected paths");
}

// --- Pick-and-place page ---

void NewProgramWizard::showPlaceCheckBoxes(QTreeWidgetItem* group) {
  // Setting flags and check states makes the tree emit itemChanged. Unblocked, that would fill
  // placeToggled_ as if the user had ticked a box, and a later click on that point would be
  // ignored.
  const QSignalBlocker quiet(mmpPickAndPlaceTreeData_);
  if (checkedGroup_)
    for (int i = 0; i < checkedGroup_->childCount(); ++i) {
      QTreeWidgetItem* point = checkedGroup_->child(i);
      // An empty value removes the check box altogether; setting the state to unchecked would
      // leave an empty box on display.
      point->setData(0, Qt::CheckStateRole, QVariant());
      point->setFlags(point->flags() & ~Qt::ItemIsUserCheckable);
    }
  checkedGroup_ = group;
  if (group)
    for (int i = 0; i < group->childCount(); ++i) {
      QTreeWidgetItem* point = group->child(i);
      point->setFlags(point->flags() | Qt::ItemIsUserCheckable);
      // The places start ticked, and the user unticks the ones to leave out. Clicking the same
      // folder again passes through here too and ticks them all again.
      point->setCheckState(0, Qt::Checked);
    }
}

// A folder of points can become the places, a single point the home or pick position, so the two
// cases enable opposite buttons. Folder keys end in "nodes" and point keys in "node", and neither
// ending matches the other. A null item gives an empty key, which switches all three off.
void NewProgramWizard::pickAndPlaceNodeClicked(QTreeWidgetItem* item) {
  const std::string key = item ? treeKeyOf(*item) : std::string();
  if (key.ends_with("nodes")) {
    const bool hasPoints = item->childCount() > 0;
    showPlaceCheckBoxes(hasPoints ? item : nullptr);
    cmdMMPPlaces_->setEnabled(hasPoints);
    cmdMMPPick_->setEnabled(false);
    cmdMMPHome_->setEnabled(false);
  } else {
    const bool point = key.ends_with("node");
    showPlaceCheckBoxes(nullptr);
    cmdMMPPlaces_->setEnabled(false);
    cmdMMPPick_->setEnabled(point);
    cmdMMPHome_->setEnabled(point);
  }
}

void NewProgramWizard::takeHomeOrPick(bool home) {
  QTreeWidgetItem* item = mmpPickAndPlaceTreeData_->currentItem();
  if (!item || !treeKeyOf(*item).ends_with("node")) return;
  try {
    // Two levels up from the point: its folder, then the dataset. If either is missing, parentOf()
    // throws and the earlier choice stays.
    const QTreeWidgetItem& datasetNode = parentOf(parentOf(*item));
    const auto dataset = datasetOfKey(treeKeyOf(datasetNode));
    const auto point = dataset->nodes()->itemAs<korrin::Node>(
        std::string_view(std::to_string(databaseKeyOf(treeKeyOf(*item)))));
    (home ? homeNode_ : pickNode_) = point;
    (home ? txtMMPHome_ : txtMMPPick_)
        ->setText(QString::fromStdString(dataset->name() + "." + point->name()));
  } catch (const std::exception& e) {
    failed("Can't take the point -> " + descriptionOf(e));
  }
  // Runs after a failure as well. The buttons go by the nodes held, so an earlier valid choice
  // still counts.
  updatePickAndPlaceButtons();
}

void NewProgramWizard::takePlaces() {
  if (!checkedGroup_) return;
  try {
    const auto dataset = datasetOfKey(treeKeyOf(*checkedGroup_));
    // The places are gathered in a local list in tree order, the order in which the slide will
    // visit them. Only a complete list replaces placeNodes_, so a failed lookup keeps the previous
    // one.
    std::vector<std::shared_ptr<korrin::Node>> places;
    for (int i = 0; i < checkedGroup_->childCount(); ++i) {
      const QTreeWidgetItem* point = checkedGroup_->child(i);
      if (point->checkState(0) != Qt::Checked) continue;
      places.push_back(dataset->nodes()->itemAs<korrin::Node>(
          std::string_view(std::to_string(databaseKeyOf(treeKeyOf(*point))))));
    }
    placeNodes_ = std::move(places);
    // The text names the dataset's points as a whole; it does not show which of them were ticked.
    txtMMPPlaces_->setText(QString::fromStdString(dataset->name() + ".Points"));
  } catch (const std::exception& e) {
    failed("Can't take the places -> " + descriptionOf(e));
  }
  updatePickAndPlaceButtons();
}

void NewProgramWizard::updatePickAndPlaceButtons() {
  // placeNodes_ is an optional, so this asks whether places have been taken, not how many there
  // are.
  const bool all = homeNode_ && pickNode_ && placeNodes_;
  cmdFinish_->setEnabled(all);
  cmdNext_->setEnabled(all);
}

// --- BCD points page ---

void NewProgramWizard::bcdNodeClicked(QTreeWidgetItem* item) {
  // Finish stays off unless the node is a folder with at least one point, or a path with at least
  // one point whose pathType() is 1. Any other node, or a lookup that fails, leaves it off.
  bool finish = false;
  if (item) {
    const std::string key = treeKeyOf(*item);
    try {
      if (key.ends_with("nodes")) {
        const auto points = datasetOfKey(key)->nodes();
        finish = points && points->count() >= 1;
      } else if (key.ends_with("path")) {
        const auto path = pathOfNode(*item);
        finish = path->count() >= 1 && path->pathType() == 1;
      }
    } catch (const std::exception& e) {
      shell::windowLog(korrin::LogLevel::WARNING,
                       "Can't find the selected points -> " + descriptionOf(e));
    }
  }
  cmdFinish_->setEnabled(finish);
}

// --- Finish ---

bool NewProgramWizard::refusedAsOpen(const std::string& fullPath) const {
  // BCD programs are not looked for in these windows, and without an Application there are no
  // windows to search.
  if (!application_ || kind() == Kind::Bcd) return false;
  bool open = false;
  for (const auto& window : application_->threadedWindows())
    open = open || (window && samePath(window->getFileName(), fullPath));
  for (const shell::SingleMotorProgramWindow* window : application_->singleMotorWindows())
    open = open || (window && samePath(window->currentFilePath(), fullPath));
  if (open)
    exclamation("The program " + fullPath +
                    " is open in a window. Close it before you create a new program of that "
                    "name.",
                kTitle);
  return open;
}

// Returns nothing on success and the failure text otherwise. Exceptions are turned into that text
// here, so finish() can report them and keep the wizard open.
std::optional<std::string> NewProgramWizard::writeProgram(const std::string& fullPath,
                                                          const ProgramTexts& texts) {
  try {
    switch (kind()) {
      case Kind::SingleMotor:
        bcdProgramData().generateSMP(cmbMotors_->currentIndex() + 1, fullPath);
        return std::nullopt;
      case Kind::MultiMotor:
        bcdProgramData().generateMMP(fullPath, texts.body, texts.append);
        return std::nullopt;
      case Kind::Bcd: {
        const QList<QTreeWidgetItem*> chosen = bcdTreeData_->selectedItems();
        // A selection counts only on the points page. Finish from the first page or with the blank
        // template passes an empty breadcrumb, which stands for a program without chosen points.
        const std::string breadcrumb =
            page() == BcdPointsPage && !chosen.isEmpty() ? breadcrumbOf(*chosen.front()) : "";
        return writeNewBcdProgram(fullPath, txtProgramName_->text().trimmed().toStdString(),
                                  breadcrumb);
      }
    }
  } catch (const std::exception& e) {
    return "Can't write the program " + fullPath + " -> " + descriptionOf(e) +
           ". The program was not created.";
  }
  return std::nullopt;
}

// The program is already on disk at this point. For the multi-motor and single-motor kinds a
// failure to open it is therefore only logged, and the wizard still closes.
void NewProgramWizard::openProgram(const std::string& fullPath) {
  if (kind() == Kind::Bcd) {
    openNewBcdProgram(fullPath, true);
    return;
  }
  try {
    if (shell::MainWindowOperations* main = bcdMainWindow()) main->addMRUFile(fullPath);
    shell::Application& application = shell::required(application_);
    if (kind() == Kind::SingleMotor)
      application.spawnSMP(fullPath);
    else
      application.spawnMMP(fullPath, false, false);
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::Error,
                     "Can't open the program " + fullPath + " -> " + descriptionOf(e));
  }
}

// Checks and text making come first, the file is touched last. Each early return leaves the dialog
// open with its entries, so the user can correct them and try again.
void NewProgramWizard::finish() {
  // 1.
  const std::string fileName = txtProgramName_->text().trimmed().toStdString() + suffix();
  const shell::ShellState& state = shell::shellState();
  const std::string fullPath = state.path(state.programsFolder) + "/" + fileName;
  try {
    // 2.
    korrin::ProgramData& programs = bcdProgramData();
    if (!programs.isValidProgramName(txtProgramName_->text().toStdString())) {
      exclamation("Program name is not valid. Please enter the valid program name.",
                  "Invalid program name");
      return;
    }
    // 3. From a copy of what Next prepared: a Finish that goes no further leaves it as it was.
    ProgramTexts texts = prepared_;
    // Only the multi-motor program is built from these texts; writeProgram() does not use them for
    // the other two kinds. Making them before any file is touched means that a template error
    // costs nothing.
    if (kind() == Kind::MultiMotor) prepareTexts(texts, true);
    if (refusedAsOpen(fullPath)) return;
    // 4. The old program is kept byte for byte before it is overwritten; without its backup
    // nothing goes on.
    if (!mayReplaceProgram(fullPath, fullPath)) return;
    // 5. (The wizard stays shown until the end: a modal dialog hidden would end its showing,
    // and a failure below keeps it open.) 6.
    if (const std::optional<std::string> failure = writeProgram(fullPath, texts)) {
      failed(*failure);
      return;
    }
  } catch (const std::exception& e) {
    failed("Can't create the program " + fullPath + " -> " + descriptionOf(e));
    return;
  }
  openProgram(fullPath);
  // 7.
  accept();
}

}  // namespace tavlo::editors
