// Whole conversions driven through the real widgets: the files chosen in the
// dialogs, RUN clicked, and the window read while the run holds the thread.
#include <QComboBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/ConverterState.h"
#include "tests/qt/WindowFixture.h"

using namespace window_testing;
using testing_support::Bytes;
using testing_support::TempDir;

namespace {

// What the window shows at one moment of a run.
struct Moment {
  bool bar_shown;
  QRect bar_geometry;
  bool run_shown;
  int bar_value;
  int bar_maximum;
  int position;  // the control's own value
  std::map<std::string, Qt::CursorShape> cursors;
};

void PickWithKeys(QComboBox* combo, int index) {
  while (combo->currentIndex() != index) {
    QKeyEvent press(QEvent::KeyPress, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(combo, &press);
  }
}

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

class WindowRunTest : public WindowTest {
 protected:
  // The listed controls and the mode box, which keeps its arrow throughout.
  std::vector<const vcl::TControl*> Watched() {
    auto& f = form();
    return {&f, f.OkButton, f.ProgressBar1, f.Label1, f.Label2, f.ReadButton, f.WriteButton, f.ComboBox1};
  }

  Moment Now() {
    auto& f = form();
    auto* bar = widget<QProgressBar>(f.ProgressBar1);
    Moment moment{bar->isVisible(), bar->geometry(), widget(f.OkButton)->isVisible(),
                  bar->value(),      bar->maximum(),  f.ProgressBar1->Position,
                  {}};
    for (const vcl::TControl* control : Watched()) {
      moment.cursors[control->Name] = qt().WidgetOf(*control)->cursor().shape();
    }
    return moment;
  }

  // Chooses both files through the widgets and clicks RUN; the moments are
  // taken at each move of the visible progress bar.
  std::vector<Moment> RunThroughTheWindow(int mode, const std::string& input, const std::string& output) {
    PickWithKeys(widget<QComboBox>(form().ComboBox1), mode);
    answers = {input, output};
    widget<QPushButton>(form().ReadButton)->click();
    widget<QPushButton>(form().WriteButton)->click();
    EXPECT_TRUE(widget(form().OkButton)->isEnabled());
    std::vector<Moment> moments;
    qt().AfterPropertyWritten = [&](vcl::TControl& control, vcl::Prop prop) {
      if (&control == form().ProgressBar1 && prop == vcl::Prop::Position && form().ProgressBar1->Visible) {
        moments.push_back(Now());
      }
    };
    widget<QPushButton>(form().OkButton)->click();
    qt().AfterPropertyWritten = nullptr;
    return moments;
  }

  void ExpectIdleAfterTheRun() {
    Moment after = Now();
    EXPECT_FALSE(after.bar_shown);
    EXPECT_TRUE(after.run_shown);
    EXPECT_FALSE(widget(form().OkButton)->isEnabled());
    for (const auto& [name, shape] : after.cursors) EXPECT_EQ(shape, Qt::ArrowCursor) << name;
  }
};

// Each mode once: the bar holds RUN's place while it moves, the hourglass shows
// over the listed controls (over OUTPUT only in "wav to ascii"), and afterwards
// the window is idle with RUN disabled.
TEST_F(WindowRunTest, ConversionsRunInTheWindow) {
  TempDir dir;
  Bytes samples(65536);  // two chunks of 32768 bytes: the bar is set to 0, then 1
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  testing_support::WriteBytes(dir / "in.wav", testing_support::MakeWav(1, 16, 8000, samples));
  std::string integers, reals;
  for (int i = 0; i < 1000; ++i) {
    integers += std::to_string(i - 500) + "\r\n";
    // Not a rising ramp, which a first column of times would be.
    reals += std::to_string((i * 37) % 1000 - 500) + ".25\t" + std::to_string(i / 2) + ".5\r\n";
  }
  testing_support::WriteText(dir / "int.txt", integers);
  testing_support::WriteText(dir / "real.txt", reals);

  struct Row {
    const char* name;
    int mode;
    std::string input, output;
    size_t moves;  // visible moves of the bar
    bool output_hourglass;
    std::function<void(const std::string&)> check_output;
  };
  const std::vector<Row> rows = {
      {"wav to ascii", 0, dir / "in.wav", dir / "out.txt", 2, true,
       [](const std::string& path) { EXPECT_EQ(CountLines(testing_support::ReadText(path)), 32768u); }},
      {"ascii (integer) to wav", 1, dir / "int.txt", dir / "int.wav", 4, false,
       [](const std::string& path) { EXPECT_EQ(testing_support::ReadBytes(path).size(), 44u + 2000u); }},
      {"ascii (floating point) to wav", 2, dir / "real.txt", dir / "real.wav", 4, false,
       [](const std::string& path) { EXPECT_EQ(testing_support::ReadBytes(path).size(), 44u + 4000u); }},
  };
  ShowExposed();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Moment> moments = RunThroughTheWindow(row.mode, row.input, row.output);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    row.check_output(row.output);
    ASSERT_EQ(moments.size(), row.moves);
    for (const Moment& moment : moments) {
      EXPECT_TRUE(moment.bar_shown);
      EXPECT_FALSE(moment.run_shown);
      EXPECT_EQ(moment.bar_geometry, QRect(15, 180, 163, 25));
      EXPECT_EQ(moment.bar_maximum, form().ProgressBar1->Max.Get());
      EXPECT_EQ(moment.bar_value, moment.position);
      for (const auto& [name, shape] : moment.cursors) {
        bool hourglass = name != "ComboBox1" && (name != "WriteButton" || row.output_hourglass);
        EXPECT_EQ(shape, hourglass ? Qt::WaitCursor : Qt::ArrowCursor) << name;
      }
    }
    ExpectIdleAfterTheRun();
  }
}

// A failure before the busy point: the box is shown while the bar holds RUN's
// place and the cursors are still normal; the run then ends as any other.
TEST_F(WindowRunTest, FailureShowsItsBoxDuringTheRun) {
  TempDir dir;
  testing_support::WriteBytes(dir / "in.wav", testing_support::MakeWav(1, 16, 8000, Bytes(100)));
  std::vector<Moment> during_box;
  on_message_box = [&](QMessageBox&) { during_box.push_back(Now()); };
  ShowExposed();
  PickWithKeys(widget<QComboBox>(form().ComboBox1), 0);
  answers = {dir / "in.wav", dir / "out.txt"};
  widget<QPushButton>(form().ReadButton)->click();
  widget<QPushButton>(form().WriteButton)->click();
  std::remove((dir / "in.wav").c_str());
  widget<QPushButton>(form().OkButton)->click();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Input file doesn't exist any more");
  EXPECT_EQ(boxes[0].caption, "Tolvane Converter");
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].modality, Qt::ApplicationModal);
  ASSERT_EQ(during_box.size(), 1u);
  EXPECT_TRUE(during_box[0].bar_shown);
  EXPECT_FALSE(during_box[0].run_shown);
  for (const auto& [name, shape] : during_box[0].cursors) EXPECT_EQ(shape, Qt::ArrowCursor) << name;
  ExpectIdleAfterTheRun();
  EXPECT_FALSE(testing_support::Exists(dir / "out.txt"));
}
