// The window for keyboard users and screen readers: Enter on buttons and in
// boxes, F10 to the menu bar, a focus that shows, what QAccessible tells of
// every control, message boxes with a reason, save dialogs that add the
// extension, and the input a long run takes.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "engine/ConverterState.h"
#include "tests/qt/WindowFixture.h"
#include "vcl/qt/QtDialogs.h"

using namespace window_testing;
using engine::ConverterState;
using testing_support::TempDir;

namespace {

void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(widget, key, modifiers);
  // animateClick presses the button when its timer ends.
  QTest::qWait(250);
}

// The name a screen reader gets and the names of the labels that label it.
struct Told {
  QAccessible::Role role;
  QString name;
  QString description;
  QStringList labelled_by;
  bool operator==(const Told&) const = default;
};

Told TellOf(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  Told told{face->role(), face->text(QAccessible::Name), face->text(QAccessible::Description), {}};
  for (const auto& [other, relation] : face->relations(QAccessible::Label)) {
    told.labelled_by << other->text(QAccessible::Name);
  }
  return told;
}

}  // namespace

[[maybe_unused]] void PrintTo(const Told& told, std::ostream* out) {
  *out << "{role " << told.role << ", " << told.name.toStdString() << ", " << told.description.toStdString()
       << ", [" << told.labelled_by.join(",").toStdString() << "]}";
}

// Return and keypad Enter press the focused button as Space does; the other
// keys do not.
TEST_F(WindowTest, EnterPressesTheFocusedButton) {
  ShowExposed();
  int dialogs = 0;
  on_file_dialog = [&](QFileDialog&) { ++dialogs; };
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int presses;
  };
  const std::vector<Row> rows = {
      {"Return", Qt::Key_Return, Qt::NoModifier, 1}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
      {"Space", Qt::Key_Space, Qt::NoModifier, 1},   {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, 0},
      {"A", Qt::Key_A, Qt::NoModifier, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (vcl::TButton* button : {form().ReadButton, form().WriteButton}) {
      dialogs = 0;
      widget(button)->setFocus();
      Press(widget(button), row.key, row.modifiers);
      EXPECT_EQ(dialogs, row.presses);
    }
  }
  // RUN: a run with nothing chosen says so.
  form().OkButton->Enabled = true;
  widget(form().OkButton)->setFocus();
  Press(widget(form().OkButton), Qt::Key_Return);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No input file specified");
}

// Return and keypad Enter press OK in a box that is really shown.
TEST_F(WindowTest, EnterPressesOkInABox) {
  qt().AnswerMessageBox = nullptr;
  ShowExposed();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    bool pressed = false;
    ModalAnswerer answerer([&](QWidget* modal) {
      QMetaObject::invokeMethod(modal, [modal, key, &pressed] {
        pressed = true;
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      }, Qt::QueuedConnection);
    });
    form().About2->Click();  // returns once the box is closed
    EXPECT_TRUE(pressed);
  }
}

// F10 opens the first menu with its first entry highlighted; Esc leaves it
// and the focus is back where it was.
TEST_F(WindowTest, F10OpensTheFirstMenu) {
  ShowExposed();
  window()->activateWindow();
  QWidget* input = widget(form().ReadButton);
  input->setFocus();
  QTest::keyClick(input, Qt::Key_F10);
  QMenu* file = window()->menuBar()->actions()[0]->menu();
  QTRY_VERIFY_WITH_TIMEOUT(file->isVisible(), 5000);
  EXPECT_EQ(window()->menuBar()->activeAction(), window()->menuBar()->actions()[0]);
  EXPECT_EQ(file->activeAction(), file->actions()[0]);
  EXPECT_EQ(file->activeAction()->text(), "&Read from");
  QTest::keyClick(file, Qt::Key_Escape);
  QTRY_VERIFY_WITH_TIMEOUT(!file->isVisible(), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), input, 5000);
  EXPECT_EQ(window()->menuBar()->activeAction(), nullptr);
}

// The focus shows on every control that takes it, the mode box at start too:
// the control looks different with it.
TEST_F(WindowTest, TheFocusShows) {
  ShowExposed();
  auto& f = form();
  f.ComboBox2->Enabled = true;
  f.CheckBox1->Enabled = true;
  f.OkButton->Enabled = true;
  EXPECT_EQ(QApplication::focusWidget(), widget(f.ComboBox1));
  for (const vcl::TControl* control : {static_cast<vcl::TControl*>(f.ComboBox1), static_cast<vcl::TControl*>(f.ReadButton),
                                       static_cast<vcl::TControl*>(f.WriteButton), static_cast<vcl::TControl*>(f.ComboBox2),
                                       static_cast<vcl::TControl*>(f.CheckBox1), static_cast<vcl::TControl*>(f.OkButton)}) {
    SCOPED_TRACE(control->Name);
    QWidget* shown = widget(control);
    shown->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(shown->hasFocus(), 2000);
    QImage with = shown->grab().toImage();
    widget(control == f.ReadButton ? f.WriteButton : f.ReadButton)->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!shown->hasFocus(), 2000);
    QImage without = shown->grab().toImage();
    int differ = 0;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) differ += with.pixel(x, y) != without.pixel(x, y);
    }
    // A frame all round, not a pixel or two.
    EXPECT_GT(differ, (with.width() + with.height()) / 2);
  }
}

// What QAccessible, and through it the desktop's accessibility bus, tells of
// each control, before and after a file is chosen: INPUT and OUTPUT, which Tab
// reaches, tell what their labels show.
TEST_F(WindowTest, ScreenReadersHearEveryControl) {
  auto& f = form();
  using R = QAccessible::Role;
  const std::vector<std::pair<const vcl::TControl*, Told>> before = {
      {f.ComboBox1, {R::ComboBox, "wav to ascii", "", {"Mode"}}},
      {f.ReadButton, {R::Button, "INPUT", "no input file chosen", {}}},
      {f.Label1, {R::StaticText, "", "no input file chosen", {}}},
      {f.WriteButton, {R::Button, "OUTPUT", "no output file chosen", {}}},
      {f.Label2, {R::StaticText, "", "no output file chosen", {}}},
      {f.Label3, {R::StaticText, "Frequency:", "", {}}},
      {f.ComboBox2, {R::ComboBox, "44100", "", {"Frequency:"}}},
      {f.CheckBox1, {R::CheckBox, "Ignore first column of text file", "", {}}},
      {f.OkButton, {R::Button, "RUN", "", {}}},
      {f.ProgressBar1, {R::ProgressBar, "Progress", "", {}}},
  };
  for (const auto& [control, told] : before) EXPECT_EQ(TellOf(widget(control)), told) << control->Name;
  // The label relation runs both ways.
  QAccessibleInterface* frequency = QAccessible::queryAccessibleInterface(widget(f.Label3));
  ASSERT_EQ(frequency->relations(QAccessible::Labelled).size(), 1);
  EXPECT_EQ(frequency->relations(QAccessible::Labelled)[0].first->object(), widget(f.ComboBox2));

  // Each step: the two labels, then the two buttons.
  TempDir given;
  const QString given_wav = QString::fromStdString(given / "tone.wav");
  const QString given_folder = QString::fromStdString(given.path());
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<Told> told;
  };
  const std::vector<Step> steps = {
      {"input chosen", [&] { f.ReadButton->Click(); },
       {{R::StaticText, "/music/take 1.wav", "", {}}, {R::StaticText, "", "no output file chosen", {}},
        {R::Button, "INPUT", "take 1.wav in /music", {}}, {R::Button, "OUTPUT", "no output file chosen", {}}}},
      {"output chosen", [&] { f.WriteButton->Click(); },
       {{R::StaticText, "/music/take 1.wav", "", {}}, {R::StaticText, "/take 1.txt", "", {}},
        {R::Button, "INPUT", "take 1.wav in /music", {}}, {R::Button, "OUTPUT", "take 1.txt in /", {}}}},
      {"input cancelled", [&] { f.ReadButton->Click(); },
       {{R::StaticText, "", "no input file chosen", {}}, {R::StaticText, "/take 1.txt", "", {}},
        {R::Button, "INPUT", "no input file chosen", {}}, {R::Button, "OUTPUT", "take 1.txt in /", {}}}},
      {"cleared", [&] { f.Clearall1->Click(); },
       {{R::StaticText, "", "no input file chosen", {}}, {R::StaticText, "", "no output file chosen", {}},
        {R::Button, "INPUT", "no input file chosen", {}}, {R::Button, "OUTPUT", "no output file chosen", {}}}},
      {"given on the command line", [&] {
         testing_support::WriteBytes(given / "tone.wav", testing_support::MakeWav(1, 16, 8000, {1, 2}));
         f.OpenGivenFile(given / "tone.wav");
       },
       {{R::StaticText, given_wav, "", {}}, {R::StaticText, "", "no output file chosen", {}},
        {R::Button, "INPUT", "tone.wav in " + given_folder, {}}, {R::Button, "OUTPUT", "no output file chosen", {}}}},
  };
  answers = {"/music/take 1.wav", "/take 1.txt", ""};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    std::vector<Told> told;
    for (const vcl::TControl* control : std::initializer_list<const vcl::TControl*>{f.Label1, f.Label2, f.ReadButton, f.WriteButton}) {
      told.push_back(TellOf(widget(control)));
    }
    EXPECT_EQ(told, step.told);
  }
}

// A reason stands below the message, which stays the box's first line, in
// smaller letters; the box is wide enough for its caption, reason or not.
TEST_F(WindowTest, BoxesWithAReasonAndTheirWholeCaption) {
  struct Row {
    const char* name;
    std::string detail;
  };
  for (const Row& row : std::vector<Row>{{"no reason", ""}, {"a reason", "line 12: '1,5' is not a number\r\nand <b>"}}) {
    SCOPED_TRACE(row.name);
    auto box = vcl::qt::MakeMessageBox("Disk error", "Tolvane Converter", vcl::MB_ICONWARNING, row.detail, window());
    EXPECT_EQ(box->text(), "Disk error");
    EXPECT_EQ(box->informativeText(), vcl::qt::BoxText(row.detail));
    auto* reason = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    if (!row.detail.empty()) {
      ASSERT_NE(reason, nullptr);
      EXPECT_EQ(reason->textFormat(), Qt::PlainText);
      EXPECT_LT(QFontInfo(reason->font()).pixelSize(), QFontInfo(box->findChild<QLabel*>("qt_msgbox_label")->font()).pixelSize());
    }
    box->show();
    QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    EXPECT_GE(box->width(), title.horizontalAdvance("Tolvane Converter") + 4 * title.height());
    box->hide();
  }
  // The headless backend records the reason with the box.
  vcl::Headless headless;
  headless.MessageBox("Disk error", "Tolvane Converter", vcl::MB_ICONWARNING, "why");
  ASSERT_EQ(headless.messages.size(), 1u);
  EXPECT_EQ(headless.messages[0].detail, "why");
}

// A name typed without an extension gets the filter's own; one with an
// extension is kept. The name is typed into the real dialog.
TEST_F(WindowTest, TheSaveDialogAddsTheExtension) {
  TempDir dir;
  testing_support::WriteText(dir / "tone.txt", "there");
  ConverterState.OutputDir = dir.path();
  std::string typed;
  qt().AnswerFileDialog = [&](QFileDialog& dialog) -> std::optional<std::string> {
    dialog.selectFile(QString::fromStdString(typed));
    return dialog.selectedFiles().value(0).toStdString();
  };
  struct Row {
    int mode;
    std::string typed, chosen;
  };
  const std::vector<Row> rows = {
      {engine::WavToText, "tone", "tone.txt"}, {engine::WavToText, "tone.dat", "tone.dat"},
      {engine::IntTextToWav, "back", "back.wav"}, {engine::FloatTextToWav, "back.WAV", "back.WAV"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    if (form().ComboBox1->ItemIndex != row.mode) form().ComboBox1->UserSelect(row.mode);
    typed = row.typed;
    form().WriteButton->Click();
    EXPECT_EQ(ConverterState.OutputPath, dir / row.chosen);
  }
}

// During a run only Esc and the close of the window are taken: a click on
// INPUT, or a key to it, does nothing; Esc stops the run.
TEST_F(WindowTest, ARunTakesOnlyEscAndClose) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 400000; ++i) text += "1\r\n";
  testing_support::WriteText(dir / "in.txt", text);
  form().ComboBox1->UserSelect(engine::IntTextToWav);
  answers = {dir / "in.txt", dir / "out.wav"};
  form().ReadButton->Click();
  form().WriteButton->Click();
  ShowExposed();
  int dialogs = 0;
  on_file_dialog = [&](QFileDialog&) { ++dialogs; };
  bool sent = false;
  qt().AfterPropertyWritten = [&](vcl::TControl& control, vcl::Prop prop) {
    if (sent || &control != form().ProgressBar1 || prop != vcl::Prop::Position || form().ProgressBar1->Position < 1) {
      return;
    }
    sent = true;
    QWidget* input = widget(form().ReadButton);
    QPoint middle = input->rect().center();
    QCoreApplication::postEvent(input, new QMouseEvent(QEvent::MouseButtonPress, middle, input->mapToGlobal(middle),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(input, new QMouseEvent(QEvent::MouseButtonRelease, middle, input->mapToGlobal(middle),
                                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(window()->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  };
  form().OkButton->Click();
  qt().AfterPropertyWritten = nullptr;
  ASSERT_TRUE(sent);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Interrupted");
  QTest::qWait(300);
  EXPECT_EQ(dialogs, 0);
  const auto out = testing_support::ReadBytes(dir / "out.wav");
  ASSERT_GE(out.size(), 44u);
  EXPECT_LT(out.size(), 44u + 2 * 400000);
}
