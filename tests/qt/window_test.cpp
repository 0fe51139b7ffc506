// The real widgets of the main window: how they start, what they look like,
// how user input reaches the handlers, and that every property write shows at
// once without an event loop.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include "engine/ConverterState.h"
#include "tests/qt/WindowFixture.h"
#include "vcl/qt/Fonts.h"
#include "vcl/qt/QtDialogs.h"

using namespace window_testing;
using engine::ConverterState;

namespace {

// The user moves the selection of a closed combo box with the arrow keys.
void PickWithKeys(QComboBox* combo, int index) {
  // The event is delivered before sendEvent returns, so currentIndex is already up to date at the
  // next test. Every row on the way is really selected: going from 0 to 2 sends Down twice and the
  // form's handler sees row 1 as well. The index must be a row of the combo box, since reaching it
  // is the loop's only end.
  while (combo->currentIndex() != index) {
    QKeyEvent press(QEvent::KeyPress, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(combo, &press);
  }
}

// Flattens the menus into one list, top entries bare and their entries indented by two spaces. A
// shortcut adds a line of its own, so comparing with a list that has no such line also proves that
// no entry has a shortcut.
QStringList MenuTexts(const QMenuBar* bar) {
  QStringList texts;
  for (QAction* top : bar->actions()) {
    texts << top->text();
    for (QAction* entry : top->menu()->actions()) {
      texts << "  " + entry->text();
      if (!entry->shortcut().isEmpty()) texts << "    with a shortcut";
    }
  }
  return texts;
}

// Counts paint events of one widget.
class PaintCounter : public QObject {
 public:
  // The counter sees the widget's events before the widget does. Qt drops the filter by itself
  // when either object is destroyed.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    // False passes the event on, so the widget still paints; true would swallow it.
    return false;
  }
};

// Whether column x of the image holds a pixel much darker than the background.
bool InkInColumns(const QImage& image, int from, int to) {
  // The range is half open: with from 0 and to 6, columns 0 to 5 are searched over the full
  // height. Grey runs from 0 for black to 255 for white, so faint edges of smoothed letters do not
  // count as ink.
  for (int x = from; x < to; ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (qGray(image.pixel(x, y)) < 128) return true;
    }
  }
  return false;
}

}  // namespace

TEST_F(WindowTest, StartState) {
  auto& f = form();
  struct Row {
    const vcl::TControl* control;
    QRect geometry;
    bool shown;
    bool enabled;
    QString text;
  };
  // Geometry is relative to the client area. RUN and the progress bar share row 180 and overlap,
  // which is why just one of them is shown at the start. The text column is compared for buttons,
  // the check box and combo boxes; for the labels and the bar it is not read.
  const std::vector<Row> rows = {
      {f.ComboBox1, {13, 12, 169, 23}, true, true, "wav to ascii"},
      {f.ReadButton, {13, 44, 57, 25}, true, true, "INPUT"},
      {f.Label1, {77, 44, 108, 25}, true, true, ""},
      {f.WriteButton, {13, 82, 57, 25}, true, true, "OUTPUT"},
      {f.Label2, {77, 82, 108, 25}, true, true, ""},
      {f.Label3, {13, 120, 81, 17}, true, false, ""},
      {f.ComboBox2, {93, 120, 89, 21}, true, false, "44100"},
      {f.CheckBox1, {15, 152, 166, 17}, true, false, " Ignore first column of text file"},
      {f.OkButton, {48, 180, 97, 25}, true, false, "RUN"},
      {f.ProgressBar1, {15, 180, 163, 25}, false, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name);
    QWidget* w = widget(row.control);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), row.geometry);
    // The window has not been shown yet, so isVisible would be false for every widget. isVisibleTo
    // asks whether the widget would appear once the window does.
    EXPECT_EQ(w->isVisibleTo(window()), row.shown);
    EXPECT_EQ(w->isEnabled(), row.enabled);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(button->text(), row.text);
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      EXPECT_EQ(combo->currentText(), row.text);
    }
  }
  EXPECT_FALSE(widget<QCheckBox>(f.CheckBox1)->isChecked());
  EXPECT_EQ(widget<QComboBox>(f.ComboBox1)->count(), 3);
  EXPECT_EQ(widget<QComboBox>(f.ComboBox1)->itemText(2), "ascii (floating point) to wav");
  EXPECT_EQ(widget<QComboBox>(f.ComboBox2)->count(), 5);

  // A fixed window: the client area and the menu bar, nothing to resize.
  EXPECT_EQ(window()->windowTitle(), "Tolvane");
  EXPECT_EQ(client()->size(), QSize(194, 217));
  // The menu bar's height depends on the style and font, so it is read from the laid-out window
  // and added to the 217 rows of the client area instead of being a fixed number.
  window()->show();
  EXPECT_EQ(window()->minimumSize(), window()->maximumSize());
  EXPECT_EQ(window()->height(), 217 + window()->menuBar()->height());
  Qt::WindowFlags flags = window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  // The mask joins both hints, so the check fails if either button is present.
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  QIcon icon = window()->windowIcon();
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
}

TEST_F(WindowTest, FontsColoursAndTransparentLabels) {
  auto& f = form();
  struct Row {
    const vcl::TControl* control;
    const char* font;
    int pixels;
    bool bold;
  };
  const std::vector<Row> rows = {
      {f.ComboBox1, "Times New Roman", 12, false}, {f.ReadButton, "Arial", 11, false},
      {f.Label1, "MS Sans Serif", 11, false},      {f.Label3, "Arial", 11, false},
      {f.ComboBox2, "Verdana", 11, false},         {f.CheckBox1, "Arial", 11, false},
      {f.OkButton, "Trebuchet MS", 11, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name);
    QFont font = widget(row.control)->font();
    // The family is compared after ResolveFamily, because the font named in the row may not be
    // installed on the machine that runs the test.
    EXPECT_EQ(font.family(), vcl::qt::ResolveFamily(row.font));
    EXPECT_EQ(font.pixelSize(), row.pixels);
    EXPECT_EQ(font.bold(), row.bold);
  }

  EXPECT_EQ(widget(f.ComboBox1)->palette().color(QPalette::Button), QColor(225, 225, 225));
  EXPECT_EQ(widget(f.ComboBox2)->palette().color(QPalette::Button), QColor(225, 225, 225));
  QWidget* check = widget(f.CheckBox1);
  EXPECT_TRUE(check->autoFillBackground());
  // The check box fills its own background, and it starts disabled, hence the Disabled group. The
  // colour lies close to the gradient behind it: from (224, 224, 224) in row 0 to (200, 184, 232)
  // in row 216, row 160 comes to about (206, 194, 230).
  EXPECT_EQ(check->palette().color(QPalette::Disabled, check->backgroundRole()), QColor(206, 195, 230));
  EXPECT_EQ(widget(f.ComboBox1)->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));

  // Behind the labels lies the painted background: an empty label's pixels are
  // those left of every control on the same row.
  window()->show();
  // The gradient changes from row to row but not along a row, so two pixels of one row match
  // wherever nothing else is drawn. Column 150 falls inside Label1 in row 50 and inside Label2 in
  // row 90, both still empty; (20, 122) is inside Label3, which starts at (13, 120).
  QImage image = client()->grab().toImage();
  for (int y : {50, 90}) EXPECT_EQ(image.pixel(150, y), image.pixel(5, y)) << "row " << y;
  EXPECT_EQ(image.pixel(20, 122), image.pixel(5, 122)) << "beside the text of Label3";
}

TEST_F(WindowTest, FontsMissingHereFallBackToTheirLookAlikes) {
  struct Row {
    const char* name;
    QStringList stand_ins;
  };
  const std::vector<Row> rows = {
      {"Arial", {"Liberation Sans"}},
      {"Times New Roman", {"Liberation Serif"}},
      {"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans"}},
      {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
      {"Trebuchet MS", {"DejaVu Sans", "Liberation Sans"}},
  };
  for (const Row& row : rows) {
    QString expected = row.name;
    if (!QFontDatabase::hasFamily(expected)) {
      for (const QString& stand_in : row.stand_ins) {
        if (QFontDatabase::hasFamily(stand_in)) {
          expected = stand_in;
          break;
        }
      }
    }
    EXPECT_EQ(vcl::qt::ResolveFamily(row.name), expected) << row.name;
  }
  // A name unknown everywhere still gives an installed family.
  EXPECT_TRUE(QFontDatabase::hasFamily(vcl::qt::ResolveFamily("No Such Font Serif")));
}

TEST_F(WindowTest, TabOrderAndMenu) {
  auto& f = form();
  const std::vector<const vcl::TControl*> order = {f.ComboBox1, f.ReadButton, f.WriteButton,
                                                   f.ComboBox2, f.CheckBox1,  f.OkButton};
  // Tab goes to the next control of the list; widgets inside controls are passed over.
  std::vector<QWidget*> stops;
  for (const vcl::TControl* control : order) stops.push_back(widget(control));
  // The focus chain is a ring that also holds widgets which are no stops. The walk ends at the
  // first listed control or on coming back to its start, so a broken chain gives a failed
  // comparison and not an endless loop.
  for (size_t i = 1; i < order.size(); ++i) {
    QWidget* next = stops[i - 1]->nextInFocusChain();
    while (next != stops[i - 1] && std::find(stops.begin(), stops.end(), next) == stops.end()) {
      next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, stops[i]) << order[i]->Name;
  }
  for (const vcl::TControl* label : {f.Label1, f.Label2, f.Label3}) {
    EXPECT_EQ(widget(label)->focusPolicy(), Qt::NoFocus) << label->Name;
  }
  EXPECT_EQ(widget(f.ProgressBar1)->focusPolicy(), Qt::NoFocus);
  // The window is not active yet, so the application has no focus widget to ask for; the window
  // itself knows which child will get the focus.
  EXPECT_EQ(window()->focusWidget(), widget(f.ComboBox1));

  const QStringList menu = {"File", "  &Read from", "  &Write to", "  &Clear all", "Info", "  Notes", "  About"};
  EXPECT_EQ(MenuTexts(window()->menuBar()), menu);
  // A native menu bar could be moved out of the window by the desktop, and the window's height
  // would then no longer include it.
  EXPECT_FALSE(window()->menuBar()->isNativeMenuBar());
}

// What the user does to the widgets reaches the handlers, and the widgets then
// show the form's answer.
TEST_F(WindowTest, UserInputDrivesTheHandlers) {
  auto& f = form();
  auto* mode = widget<QComboBox>(f.ComboBox1);
  auto* rate = widget<QComboBox>(f.ComboBox2);
  auto* check = widget<QCheckBox>(f.CheckBox1);
  auto* run = widget<QPushButton>(f.OkButton);

  // The dialogs take their answers from the front, so the input path comes first. The output's
  // folder, "/texts", is stored apart from the path.
  answers = {"/music/in.wav", "/texts/out.txt"};
  widget<QPushButton>(f.ReadButton)->click();
  widget<QPushButton>(f.WriteButton)->click();
  EXPECT_EQ(ConverterState.InputPath, "/music/in.wav");
  EXPECT_EQ(ConverterState.OutputDir, "/texts");
  EXPECT_TRUE(run->isEnabled());

  // Changing the mode drops the chosen files: the label empties and RUN is disabled again. The
  // three controls that matter for text input become available.
  PickWithKeys(mode, 2);
  EXPECT_EQ(f.ComboBox1->ItemIndex, 2);
  EXPECT_FALSE(run->isEnabled());
  EXPECT_EQ(f.Label1->Caption.Get(), "");
  for (const vcl::TControl* control : std::vector<const vcl::TControl*>{f.Label3, f.ComboBox2, f.CheckBox1}) {
    EXPECT_TRUE(widget(control)->isEnabled()) << control->Name;
  }

  PickWithKeys(rate, 3);
  EXPECT_EQ(ConverterState.SampleRate, 22050);
  // The click must arrive in three places: the form's property, the converter's state and the
  // widget itself, which the form's answer must not switch back.
  check->click();
  EXPECT_TRUE(f.CheckBox1->Checked);
  EXPECT_TRUE(ConverterState.IgnoreFirstColumn);
  EXPECT_TRUE(check->isChecked());

  // The menu entries act as the buttons; "Clear all" as the mode change.
  QList<QAction*> file = window()->menuBar()->actions()[0]->menu()->actions();
  answers = {"/music/b.txt", "/out/b.wav"};
  file[0]->trigger();
  file[1]->trigger();
  EXPECT_EQ(ConverterState.InputPath, "/music/b.txt");
  EXPECT_EQ(ConverterState.OutputPath, "/out/b.wav");
  EXPECT_TRUE(run->isEnabled());
  file[2]->trigger();
  EXPECT_EQ(ConverterState.InputPath, "");
  EXPECT_FALSE(run->isEnabled());

  // Back in "wav to ascii" the rate and the check box are disabled but keep what the user set, so
  // the check mark and 22050 are still there.
  PickWithKeys(mode, 0);
  EXPECT_FALSE(rate->isEnabled());
  EXPECT_FALSE(check->isEnabled());
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(rate->currentText(), "22050");
}

// A write reaches its widget and is painted before it returns: no event loop
// turns while a conversion runs.
TEST_F(WindowTest, PropertyWritesShowAtOnce) {
  auto& f = form();
  // A window that is not exposed gets no paint events, so the counters below would stay at zero
  // however well the writes worked.
  ShowExposed();
  auto* bar = widget<QProgressBar>(f.ProgressBar1);
  // The test itself processes no events from here on, so these counts can rise only through
  // painting that happens within the property writes.
  PaintCounter bar_paints(bar);
  PaintCounter client_paints(client());

  f.ProgressBar1->Visible = true;
  f.OkButton->Visible = false;
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(widget(f.OkButton)->isVisible());
  EXPECT_GT(bar_paints.count, 0);
  EXPECT_GT(client_paints.count, 0);

  // Range first, then value: a position beyond the old range is not lost.
  f.ProgressBar1->Max = 8191;
  f.ProgressBar1->Position = 5000;
  EXPECT_EQ(bar->maximum(), 8191);
  EXPECT_EQ(bar->value(), 5000);
  // Taken just before the write, so that the rise is due to the move to 6000 and not to the
  // earlier painting.
  int before = bar_paints.count;
  f.ProgressBar1->Position = 6000;
  EXPECT_EQ(bar->value(), 6000);
  EXPECT_GT(bar_paints.count, before);

  // An empty range is an empty bar, not Qt's "busy" animation.
  f.ProgressBar1->Max = 0;
  // The position, 6000 until now, is pulled down into the new range. Qt animates a bar whose
  // minimum and maximum are both 0, so the widget's maximum has to stay above its minimum although
  // the control's Max is 0.
  EXPECT_EQ(f.ProgressBar1->Position, 0);
  EXPECT_GT(bar->maximum(), bar->minimum());
  EXPECT_EQ(bar->value(), 0);

  f.OkButton->Caption = "GO";
  EXPECT_EQ(widget<QPushButton>(f.OkButton)->text(), "GO");
  f.Label1->Caption = "/a/b.wav";
  f.OkButton->Left = 20;
  EXPECT_EQ(widget(f.OkButton)->x(), 20);
  // The form's cursor lands on the client widget, the one that WidgetOf gives for the form.
  f.Cursor = vcl::crHourGlass;
  EXPECT_EQ(client()->cursor().shape(), Qt::WaitCursor);
}

// A path wider than its label shows its right-hand end, cut at the label's
// left edge; a short one sits against the right edge.
TEST_F(WindowTest, PathLabelsShowTheRightHandEnd) {
  auto& f = form();
  // The lengths add up to 1 + 200 + 1 + 94 + 4 = 300 characters, far more than a label 108 pixels
  // wide can show.
  std::string folder = "/" + std::string(200, 'f');
  std::string long_path = folder + "/" + std::string(94, 'n') + ".wav";
  ASSERT_EQ(long_path.size(), 300u);
  answers = {"/a.wav", long_path};
  f.ReadButton->Click();
  // Label1 gets its path before the window is shown and Label2 after it, so both cases are
  // covered.
  window()->show();
  f.WriteButton->Click();
  EXPECT_EQ(ConverterState.OutputPath, long_path);
  EXPECT_EQ(f.Label2->Caption.Get(), long_path);

  QImage short_label = widget(f.Label1)->grab().toImage();
  QImage long_label = widget(f.Label2)->grab().toImage();
  int width = short_label.width();
  // Ink in the last 12 columns and none in the left half means right-aligned text. For the long
  // path, ink in the first 6 columns as well shows that the text runs on to the left edge and is
  // cut there.
  EXPECT_TRUE(InkInColumns(short_label, width - 12, width));
  EXPECT_FALSE(InkInColumns(short_label, 0, width / 2));
  EXPECT_TRUE(InkInColumns(long_label, width - 12, width));
  EXPECT_TRUE(InkInColumns(long_label, 0, 6));
}

// Closing the window ends the message loop through the form's close handler.
TEST_F(WindowTest, ClosingTheWindowTerminates) {
  bool gave_up = false;
  // Run() blocks until the loop ends, so the close has to come from inside it. A timer of 0 ms
  // fires as soon as the loop turns.
  QTimer close_it;
  close_it.setSingleShot(true);
  QObject::connect(&close_it, &QTimer::timeout, [this] { window()->close(); });
  close_it.start(0);
  // If closing does not end the loop, this ends it after ten seconds, and gave_up tells that exit
  // from the expected one. Without it a failure would hang the whole test program.
  QTimer give_up;
  give_up.setSingleShot(true);
  QObject::connect(&give_up, &QTimer::timeout, [&] {
    gave_up = true;
    QCoreApplication::exit(1);
  });
  give_up.start(10000);
  vcl::Application->Run();
  EXPECT_FALSE(gave_up);
  EXPECT_FALSE(window()->isVisible());
}

TEST_F(WindowTest, InfoBoxesCarryTheirIcons) {
  QList<QAction*> info = window()->menuBar()->actions()[1]->menu()->actions();
  info[0]->trigger();
  info[1]->trigger();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].caption, "Tolvane Converter");
  EXPECT_TRUE(boxes[0].text.startsWith("reading WAV files:\nThis program"));
  EXPECT_TRUE(boxes[0].text.contains("WAV files!\n\nwriting WAV files:\n"));
  EXPECT_TRUE(boxes[0].text.endsWith("must be specified."));
  EXPECT_EQ(boxes[0].modality, Qt::ApplicationModal);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(boxes[1].caption, "Tolvane Converter");
  EXPECT_TRUE(boxes[1].text.contains("\nv1.02 rebuilt 2012.\n"));
}

// Without the hooks the boxes and dialogs are shown modally and answered by
// the user (here a timer acting for one).
TEST_F(WindowTest, RealModalBoxesAndDialogs) {
  qt().AnswerMessageBox = nullptr;
  qt().AnswerFileDialog = nullptr;
  testing_support::TempDir dir;
  // The input may be empty, as choosing a file does not bring up a box about its content. The
  // output exists already so that the save dialog has something to ask about.
  testing_support::WriteBytes(dir / "in.wav", {});
  testing_support::WriteText(dir / "old.txt", "kept?");
  // The bare names typed below are resolved against the folder the dialog opens in, so both
  // folders must point to the temporary one.
  ConverterState.InputDir = dir.path();
  ConverterState.OutputDir = dir.path();
  window()->show();

  QStringList seen;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen << "box: " + box->text().section('\n', 0, 0);
      // The overwrite question has a Yes button. A box without one gives null here and is closed
      // with OK.
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      (yes ? yes : box->button(QMessageBox::Ok))->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      seen << QString("dialog in ") + (dialog->directory().absolutePath() == dir.path().c_str() ? "the folder" : "?");
      // Typed into the name field, as a user would: selectFile leaves the
      // field alone once it has the focus, which a shown dialog soon gives it.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(dialog->acceptMode() == QFileDialog::AcceptOpen ? "in.wav" : "old.txt");
      // Accepting "old.txt" opens the overwrite question in a nested loop. Called directly, accept
      // would run that loop inside the answerer's timer handler, and Qt does not fire a timer
      // again while its handler is still running, so the question would never be answered.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }
  });

  form().About2->Click();
  form().ReadButton->Click();
  form().WriteButton->Click();
  EXPECT_EQ(ConverterState.InputPath, dir / "in.wav");
  EXPECT_EQ(ConverterState.OutputPath, dir / "old.txt");
  // One About box, two file dialogs and the overwrite question, in that order. A further box, such
  // as a complaint about the input, would raise the count.
  ASSERT_EQ(seen.size(), 4);
  EXPECT_TRUE(seen[0].startsWith("box: Tolvane Converter")) << seen[0].toStdString();
  EXPECT_EQ(seen[1], "dialog in the folder");
  EXPECT_EQ(seen[2], "dialog in the folder");
  // The existing output brings the overwrite question.
  EXPECT_TRUE(seen[3].startsWith("box: ")) << seen[3].toStdString();
  EXPECT_TRUE(seen[3].contains("old.txt")) << seen[3].toStdString();
}

// The file dialogs as built for each mode.
TEST_F(WindowTest, FileDialogSettingsPerMode) {
  struct Seen {
    QFileDialog::AcceptMode accept;
    QStringList filters;
    QString selected;
    QString directory;
    bool confirms_overwrite;
    QString suffix;
  };
  std::vector<Seen> seen;
  // The hook is lent the dialog by reference while it is being answered, so the settings are
  // copied out here and compared after both clicks.
  on_file_dialog = [&](QFileDialog& dialog) {
    seen.push_back({dialog.acceptMode(), dialog.nameFilters(), dialog.selectedNameFilter(),
                    dialog.directory().absolutePath(), !dialog.testOption(QFileDialog::DontConfirmOverwrite),
                    dialog.defaultSuffix()});
  };
  // Two different folders, so that a dialog opening in the other one's folder is noticed.
  testing_support::TempDir in, out;
  ConverterState.InputDir = in.path();
  ConverterState.OutputDir = out.path();
  const QStringList wav = {"wav files (*.wav)", "all files (*.*)"};
  const QStringList text = {"text files (*.txt)", "all files (*.*)"};
  struct Row {
    int mode;
    QStringList open, save;
    QString save_suffix;
  };
  for (const Row& row : std::vector<Row>{{0, wav, text, "txt"}, {1, text, wav, "wav"}, {2, text, wav, "wav"}}) {
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    PickWithKeys(widget<QComboBox>(form().ComboBox1), row.mode);
    seen.clear();
    // Both answers lie in the folders set above. Choosing a file stores its folder, and this way
    // the next mode still starts from the same two.
    answers = {in / "x", out / "y"};
    form().ReadButton->Click();
    form().WriteButton->Click();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].accept, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen[0].filters, row.open);
    EXPECT_EQ(seen[0].selected, row.open[0]);
    EXPECT_EQ(seen[0].directory, QString::fromStdString(in.path()));
    EXPECT_EQ(seen[1].accept, QFileDialog::AcceptSave);
    EXPECT_EQ(seen[1].filters, row.save);
    EXPECT_EQ(seen[1].selected, row.save[0]);
    EXPECT_EQ(seen[1].directory, QString::fromStdString(out.path()));
    EXPECT_TRUE(seen[1].confirms_overwrite);
    // An extension is added only to a name being saved; an open dialog must take the name as it
    // was typed.
    EXPECT_EQ(seen[0].suffix, "");
    EXPECT_EQ(seen[1].suffix, row.save_suffix);
  }
}

TEST(QtDialogsTest, FiltersInQtsForm) {
  struct Row {
    std::string filter;
    QStringList qt;
  };
  // The filter string alternates names and patterns, separated by bars. Several patterns of one
  // name are split by semicolons there and by spaces in Qt's form. An empty string gives no filter
  // at all, while a name with an empty pattern is kept with empty brackets.
  const std::vector<Row> rows = {
      {"wav files|*.wav|all files|*.*", {"wav files (*.wav)", "all files (*.*)"}},
      {"text files|*.txt;*.dat", {"text files (*.txt *.dat)"}},
      {"", {}},
      {"odd|", {"odd ()"}},
  };
  for (const Row& row : rows) EXPECT_EQ(vcl::qt::NameFilters(row.filter), row.qt) << row.filter;
  // Each "\r\n" becomes one "\n" and a lone "\n" stays, so the blank line between b and c
  // survives.
  EXPECT_EQ(vcl::qt::BoxText("a\r\nb\r\n\nc"), "a\nb\n\nc");
}
