// The debugger's windows driven as a user drives them, with Qt Test on the
// offscreen platform: the Debug menu's commands, the listing and its
// scroll bar, breakpoints, stepping, Jump, the dumps, the memory window
// and its search, the register breakpoint, the RSP window and the
// watchpoints, on tests/roms/debug_target.S.
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/breakpoints.h"
#include "core/commands.h"
#include "core/flags.h"
#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/symbols.h"
#include "core/watchpoints.h"
#include "cpu/cpu_state.h"
#include "cpu/debug_checks.h"
#include "debugger/control.h"
#include "debugger/dialogs.h"
#include "debugger/state.h"
#include "debugger/windows.h"
#include "machine/lifecycle.h"
#include "shell/debugger_port.h"
#include "shell/main_window.h"
#include "shell/qt_user_interface.h"
#include "tests/support/test_support.h"
#include "video/qt/display_modes.h"

namespace {

// A scratch directory under the working directory, named with the process id so that two runs at
// once do not share it. It holds the config home and the dump files, and it is emptied before the
// cases run and removed after them.
std::string WorkDir() {
  return std::filesystem::current_path() / ("tmp_debugger_windows_" + std::to_string(getpid()));
}

// The debugger in the main window, as the program puts them together.
class Port : public Shell::DebuggerPort {
 public:
  // Each DebuggerPort call goes straight to the Windows object the port owns, which is built with
  // the main window as its owner; cleanup destroys the port before the window.
  explicit Port(QWidget* owner) : windows(owner) {}
  void Open() override { windows.Open(); }
  void Close() override { windows.Close(); }
  void Refresh() override { windows.Refresh(); }
  void SavePositions() override { windows.SavePositions(); }
  Debugger::Windows windows;
};

// The dialogs are answered by the test: it fills the fields and says
// whether OK was pressed.
std::function<int(QDialog*)> answer;
// Installed as the dialog runner once, in initTestCase. With no `answer` set, every dialog counts
// as Rejected, so a button that opens a dialog changes nothing unless the case has set one first;
// init clears it again.
int Answer(QDialog* dialog) { return answer ? answer(dialog) : QDialog::Rejected; }

// The dialog fields are found by object names equal to their labels ("Enter value:", "Start PC:").
// A failed QVERIFY2 returns only from this helper, so the calling case goes on and fails at its
// next check.
void Fill(QDialog* dialog, const char* field, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>(field);
  QVERIFY2(edit != nullptr, field);
  edit->setText(text);
}

}  // namespace

// Each private slot is one Qt Test case. The machine is set up once in initTestCase, and each case
// gets a fresh main window, user interface and debugger port from init, which cleanup tears down
// again. The test's thread plays the window thread, so it reaches machine state only through
// RunWhileParked.
class DebuggerWindowsTest : public QObject {
  Q_OBJECT

 private:
  // Created in init and deleted in cleanup; `port` goes first, while its owner window still
  // exists.
  Shell::MainWindow* window = nullptr;
  Shell::QtUserInterface* ui = nullptr;
  std::unique_ptr<Port> port;

  Debugger::Windows& Windows() { return port->windows; }
  QDialog* Code() { return Windows().Code(); }
  QDialog* Rsp() { return Windows().Rsp(); }

  // Buttons are looked up by object name, which is their caption. As with Fill, a missing button
  // ends only this helper.
  void Click(QWidget* window, const char* button) {
    auto* b = window->findChild<QPushButton*>(button);
    QVERIFY2(b != nullptr, button);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Column 1 holds the listing text; columns 0 and 2 hold the ">" and "<" markers that the cases
  // check on the PC's row.
  QTableWidget* Listing(QWidget* window) { return window->findChild<QTableWidget*>("listing"); }
  QString Line(QWidget* window, int row) { return Listing(window)->item(row, 1)->text(); }
  QString Marker(QWidget* window, int row, int column) {
    return Listing(window)->item(row, column)->text();
  }
  // A missing label reads as "(no NAME)" instead of a null dereference, so a QCOMPARE failure
  // shows which register was missing.
  QString Register(QWidget* window, const char* name) {
    auto* value = window->findChild<QLabel*>(name);
    return value != nullptr ? value->text() : QString("(no %1)").arg(name);
  }
  QStringList Messages() {
    QStringList texts;
    for (const auto& m : ui->Messages()) texts << QString::fromStdString(m.text);
    return texts;
  }
  uint32_t Pc() {
    uint32_t pc = 0;
    Machine::RunWhileParked([&pc] { pc = cpu.PC; });
    return pc;
  }
  uint32_t Word(uint32_t address) {
    uint32_t word = 0;
    Machine::RunWhileParked([&] { word = Memory::PeekWord(address); });
    return word;
  }

  // Clicks "Go" and waits until something stops the machine (at most a
  // few frames of its time on), then lets the refresh it posted through.
  void GoAndWait(QWidget* window, const char* button = "Go") {
    // StopRun is queued 3,000,000 counts ahead so that a run which never meets the awaited stop
    // still pauses. It is cancelled afterwards so that the leftover event cannot stop a later run.
    // processEvents lets the refresh posted on pausing update the windows before the case reads
    // them.
    Machine::RunWhileParked(
        [] { Events::ScheduleEvent(Events::count + 3000000, Events::Event::StopRun); });
    Click(window, button);
    Machine::WaitUntilPaused();
    Machine::RunWhileParked([] { Events::CancelEvent(Events::Event::StopRun); });
    QCoreApplication::processEvents();
  }

  // The program loaded and paused at its boot instruction, the debugger
  // open over it.
  void OpenOverProgram() {
    // EnterDebugger is issued through the main window's command path, as the Debug menu does, so
    // the port opens the windows.
    QVERIFY(TestSupport::LoadParked(TestSupport::TestRom("debug_target")));
    window->OnCommand(Command::EnterDebugger);
    QVERIFY(Windows().IsOpen());
  }

  // Stops the program where it reaches `address` (a breakpoint there).
  void RunTo(uint32_t address) {
    // A toggle: this removes a breakpoint already set at `address`, so callers use it only where
    // none is set.
    Debugger::ToggleBreakpoint(address);
    GoAndWait(Code());
    QCOMPARE(Pc(), address);
  }

 private slots:
  // The config home variable points into the work directory before InitMachine, so the settings
  // the cases save go there. The dialog runner is installed once for the whole run.
  void initTestCase() {
    std::filesystem::remove_all(WorkDir());
    std::filesystem::create_directories(WorkDir());
    setenv("MORVAN_CONFIG_HOME", (WorkDir() + "/config").c_str(), 1);
    std::string message;
    QVERIFY2(Machine::InitMachine(&message), message.c_str());
    Debugger::SetDialogRunner(Answer);
  }

  // State a previous case may have changed is put back: default settings, closed debugger, no ROM,
  // and RSP tasks held at their first word. Messages are only recorded, not shown in boxes. The
  // port is attached before the window is shown, and Debugger::state is reset so that pcLine and
  // the listing top do not carry over.
  void init() {
    Settings::settings = Settings::DefaultSettings();
    shell.debuggerOpen.store(false);
    shell.romLoaded.store(false);
    debug.holdRspTasks.store(true);
    window = new Shell::MainWindow;
    ui = new Shell::QtUserInterface(window);
    ui->SetShowMessageBoxes(false);
    TestSupport::SetUi(ui);
    port = std::make_unique<Port>(window);
    window->SetDebugger(port.get());
    window->show();
    QVERIFY(Video::Backend::InitVideo(window, window->Picture()));
    answer = nullptr;
    Debugger::state = Debugger::DebuggerState{};
  }

  // The emulation thread stops before video and the user interface are torn down. The final
  // sendPostedEvents deletes objects queued with deleteLater, so none of them outlives its case.
  void cleanup() {
    Machine::StopEmulationThread();
    Video::Backend::ShutdownVideo();
    port.reset();
    TestSupport::SetUi(nullptr);
    delete ui;
    delete window;
    shell.debuggerOpen.store(false);
    Breakpoints::Clear();
    Watchpoints::Clear();
    Cpu::DebugChecks::ClearRegisterBreakpoint();
    Symbols::ClearSymbols();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void cleanupTestCase() {
    Machine::ShutdownMachine();
    std::filesystem::remove_all(WorkDir());
  }

  // Window places come from the settings when the debugger opens, and closing saves them, both in
  // memory and in the settings file.
  void enterAndCloseKeepTheWindowsPlaces() {
    Settings::settings.debuggerWindowPos[0] = 300;
    Settings::settings.debuggerWindowPos[1] = 40;
    Settings::settings.registersWindowPos[0] = 20;
    Settings::settings.registersWindowPos[1] = 500;
    QVERIFY(TestSupport::LoadParked(TestSupport::TestRom("debug_target")));
    // Resume, then Pause twice: the first pauses, the second resumes, so the machine is running
    // when EnterDebugger pauses it (checked just below).
    Machine::Resume();
    window->OnCommand(Command::Pause);
    window->OnCommand(Command::Pause);  // running again, with no check mark
    window->OnCommand(Command::EnterDebugger);
    QVERIFY(shell.debuggerOpen.load());
    QVERIFY(!Machine::gate.Running());
    QVERIFY(!window->Item(Command::EnterDebugger)->isEnabled());
    QVERIFY(window->Item(Command::CloseDebugger)->isEnabled());
    const struct {
      QDialog* window;
      const char* name;
      const char* title;
    } windows[] = {{Windows().Code(), "Debugger", "R4300i Debugger"},
                   {Windows().Registers(), "R4300i Registers", "R4300i Registers"},
                   {Windows().Memory(), "Memory", "Memory"},
                   {Windows().Rsp(), "RSP Registers", "RSP Registers"}};
    for (const auto& w : windows) {
      QVERIFY(w.window != nullptr);
      QCOMPARE(w.window->objectName(), QString(w.name));
      QCOMPARE(w.window->windowTitle(), QString(w.title));
      QVERIFY(w.window->isVisible());
      QVERIFY(!w.window->isModal());
    }
    QCOMPARE(Windows().Code()->pos(), QPoint(300, 40));
    QCOMPARE(Windows().Registers()->pos(), QPoint(20, 500));
    for (const char* button : {"Step", "Skip", "Go", "Break", "Reset to PC", "Jump", "Bkpt on Exec",
                               "Bkpt on RegV", "Dump code", "Raw Dump", "Close"}) {
      QVERIFY2(Code()->findChild<QPushButton*>(button) != nullptr, button);
    }
    // The memory window opens at PC; the register window shows it.
    const QString pc = QString::asprintf("%08X", Pc());
    QCOMPARE(Windows().Memory()->findChild<QLineEdit*>("address")->text(), pc);
    QCOMPARE(Register(Windows().Registers(), "PC"), pc);
    window->OnCommand(Command::EnterDebugger);  // open already: nothing changes
    QVERIFY(Windows().Code() == windows[0].window);

    Windows().Memory()->move(64, 96);
    // Close goes through the main window on a later event, so the debugger stays open until
    // processEvents runs.
    Click(Windows().Memory(), "Close");  // asks the main window, later
    QVERIFY(Windows().IsOpen());
    QCoreApplication::processEvents();
    QVERIFY(!Windows().IsOpen());
    QVERIFY(!shell.debuggerOpen.load());
    QVERIFY2(Machine::gate.Running(), "the machine goes on");
    QVERIFY(window->Item(Command::EnterDebugger)->isEnabled());
    QVERIFY(!window->Item(Command::CloseDebugger)->isEnabled());
    QCOMPARE(Settings::settings.memoryWindowPos[0], 64);
    QCOMPARE(Settings::settings.memoryWindowPos[1], 96);
    QCOMPARE(Settings::settings.debuggerWindowPos[0], 300);
    // The settings file is exactly one SettingsRecord. The memory window's left edge is the first
    // int32 at memoryWindowPos's offset, and it is read as 64.
    const auto stored = TestSupport::ReadFile(Settings::SettingsPath());
    QCOMPARE(stored.size(), sizeof(Settings::SettingsRecord));
    int32_t memoryLeft = 0;
    std::memcpy(&memoryLeft, stored.data() + offsetof(Settings::SettingsRecord, memoryWindowPos), 4);
    QCOMPARE(memoryLeft, 64);
    window->OnCommand(Command::CloseDebugger);  // closed already: nothing happens
    QVERIFY(Machine::gate.Running());
  }

  // Row arithmetic with 29 rows and PC on row 14: the top line is 0x80000400 - 14 * 4 =
  // 0x800003C8.
  void listingScrollsStepsAndJumps() {
    OpenOverProgram();
    Symbols::Symbol* main = Symbols::AddSymbol();
    main->address = 0x80000400;
    main->name = "main";
    RunTo(0x80000400);
    QCOMPARE(Messages(), QStringList{"Encountered breakpoint at 80000400"});

    // PC on the 15th of 29 lines, marked and selected.
    QWidget* code = Code();
    QCOMPARE(Listing(code)->rowCount(), 29);
    QVERIFY(Line(code, 0).startsWith("800003C8:\t"));
    QCOMPARE(Debugger::state.pcLine, 14);
    QCOMPARE(Line(code, 14), QString("*main:\tADDIU\tT0, R0, 0x0001"));
    QCOMPARE(Line(code, 15), QString("80000404:\tADDIU\tT0, R0, 0x0002"));
    QCOMPARE(Marker(code, 14, 0), QString(">"));
    QCOMPARE(Marker(code, 14, 2), QString("<"));
    QCOMPARE(Marker(code, 13, 0), QString(""));
    QCOMPARE(Listing(code)->selectedItems().front()->row(), 14);

    // The scroll bar: a page, a line back; the thumb stays parked.
    auto* scroll = code->findChild<QScrollBar*>("scroll");
    // A page step moves the top by all 29 lines: 0x800003C8 + 0x74 = 0x8000043C. A single step
    // back gives 0x80000438, and in both cases the scroll value is left at 0x3FFFFFFF.
    QCOMPARE(scroll->maximum(), 0x7FFFFFFF);
    scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(Line(code, 0).startsWith("8000043C:\t"));
    QCOMPARE(Marker(code, 14, 0), QString(""));
    scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QVERIFY(Line(code, 0).startsWith("80000438:\t"));
    QCOMPARE(scroll->value(), 0x3FFFFFFF);
    Click(code, "Reset to PC");
    QVERIFY(Line(code, 0).startsWith("800003C8:\t"));

    // "Bkpt on Exec" twice on a line leaves memory as it was.
    Listing(code)->selectRow(20);  // 0x80000418
    const uint32_t before = Word(0x80000418);
    Click(code, "Bkpt on Exec");
    QVERIFY(Line(code, 20).startsWith("*80000418:\t"));
    QCOMPARE(Word(0x80000418), Breakpoints::kMarker);
    Listing(code)->selectRow(20);
    Click(code, "Bkpt on Exec");
    QCOMPARE(Word(0x80000418), before);
    QVERIFY(Line(code, 20).startsWith("80000418:\t"));

    // Step runs the instruction the breakpoint keeps.
    Click(code, "Step");
    QCOMPARE(Pc(), 0x80000404u);
    QCOMPARE(Register(Windows().Registers(), "R8"), QString("00000001"));
    QCOMPARE(Register(Windows().Registers(), "PC"), QString("80000404"));
    QCOMPARE(Word(0x80000400), Breakpoints::kMarker);
    QCOMPARE(Debugger::state.pcLine, 14);
    QVERIFY(Line(code, 13).startsWith("*main:\t"));

    // Jump shows an address on the 15th line, PC stays.
    answer = [](QDialog* dialog) {
      auto* field = dialog->findChild<QLineEdit*>("Enter new PC:");
      if (dialog->objectName() != "Jump" || field == nullptr || field->text() != "80000404") {
        return int(QDialog::Rejected);
      }
      field->setText("80000123");
      return int(QDialog::Accepted);
    };
    Click(code, "Jump");
    QVERIFY(Line(code, 0).startsWith("800000E8:\t"));
    QCOMPARE(Pc(), 0x80000404u);
    QCOMPARE(Debugger::state.pcLine, -1);

    // Skip passes an instruction without running it.
    Click(code, "Skip");
    QCOMPARE(Pc(), 0x80000408u);
    QCOMPARE(Register(Windows().Registers(), "R8"), QString("00000001"));
  }

  void dumpsWriteListingLinesAndRawWords() {
    OpenOverProgram();
    RunTo(0x80000400);
    const std::string text = WorkDir() + "/dump.txt";
    const std::string raw = WorkDir() + "/dump.bin";
    struct Case {
      const char* button;
      const char* start;
      const char* end;
      std::string path;
      std::vector<uint8_t> expected;
    } cases[] = {
        // The breakpoint's word is the kept instruction: ADDIU T0, R0, 1.
        {"Raw Dump", "80000400", "80000402", raw, {0x24, 0x08, 0x00, 0x01}},
        {"Raw Dump", "80000404", "80000400", raw, {}},
        {"Dump code", "80000400", "80000404", text,
         [] {
           const std::string lines =
               "*80000400:\tADDIU\tT0, R0, 0x0001\n80000404:\tADDIU\tT0, R0, 0x0002\n";
           return std::vector<uint8_t>(lines.begin(), lines.end());
         }()},
    };
    for (const Case& c : cases) {
      answer = [&c](QDialog* dialog) {
        const bool binary = std::string(c.button) == "Raw Dump";
        if (dialog->findChild<QLineEdit*>("Filename:")->text() != (binary ? "dump.bin" : "dump.txt") ||
            dialog->findChild<QLineEdit*>("Start PC:")->text() != "80000400") {
          return int(QDialog::Rejected);
        }
        Fill(dialog, "Start PC:", c.start);
        Fill(dialog, "End PC:", c.end);
        Fill(dialog, "Filename:", QString::fromStdString(c.path));
        return int(QDialog::Accepted);
      };
      std::filesystem::remove(c.path);
      Click(Code(), c.button);
      QVERIFY2(std::filesystem::exists(c.path), c.button);
      QCOMPARE(TestSupport::ReadFile(c.path), c.expected);
    }
    // A file that cannot be made says so and writes nothing.
    answer = [this](QDialog* dialog) {
      Fill(dialog, "Filename:", QString::fromStdString(WorkDir() + "/no/such/dir/dump.txt"));
      return int(QDialog::Accepted);
    };
    Click(Code(), "Dump code");
    QCOMPARE(Messages().back(), QString("Can't open file for writing!"));
  }

  void memoryWindowFollowsTheAddressBoxAndSearches() {
    OpenOverProgram();
    RunTo(0x80000400);
    QDialog* memory = Windows().Memory();
    auto* address = memory->findChild<QLineEdit*>("address");
    auto* lines = memory->findChild<QListWidget*>("memory");
    QCOMPARE(lines->count(), 11);
    address->clear();
    QTest::keyClicks(address, "06000000");
    QCOMPARE(lines->item(0)->text(), "06000000:  " + QString("** ").repeated(8) + " " +
                                         QString("** ").repeated(8) + " " + QString(16, '*'));
    QCOMPARE(lines->item(10)->text().left(10), QString("060000A0: "));
    address->clear();
    QTest::keyClicks(address, "80000404");
    // The text column shows 0x24 as '$' and the other bytes here as spaces.
    QCOMPARE(lines->item(0)->text(),
             QString("80000404:  24 08 00 02 24 08 00 03  24 08 00 04 10 00 00 02  $   $   $       "));
    QCOMPARE(address->text(), QString("80000404"));

    // A value in RDRAM, then one nowhere.
    answer = [](QDialog* dialog) {
      if (dialog->objectName() != "Memory Search") return int(QDialog::Rejected);
      Fill(dialog, "Enter value:", "24080003");
      return int(QDialog::Accepted);
    };
    Click(memory, "Search");
    // A match is reported by its physical address, and the address box moves to it. A value not
    // found adds no message, leaves the box as it was, and closes the progress dialog.
    QCOMPARE(Messages().back(), QString("Found [24080003] at address [00000408]"));
    QCOMPARE(address->text(), QString("00000408"));
    QVERIFY(lines->item(0)->text().startsWith("00000408:  24 08 00 03"));
    const int shown = Messages().size();
    answer = [](QDialog* dialog) {
      Fill(dialog, "Enter value:", "13579BDF");
      return int(QDialog::Accepted);
    };
    Click(memory, "Search");
    QCOMPARE(Messages().size(), shown);
    QCOMPARE(address->text(), QString("00000408"));
    QVERIFY2(memory->findChild<QDialog*>("Searching Memory") == nullptr, "progress closed");
  }

  void registerBreakpointFromItsDialog() {
    OpenOverProgram();
    // T0 is register 8, so the machine stops after the li at 0x80000408, with PC at 0x8000040C on
    // row 14.
    answer = [](QDialog* dialog) {
      if (dialog->objectName() != "Breakpoint on RegValue") return int(QDialog::Rejected);
      dialog->findChild<QComboBox*>("Register:")->setCurrentText("T0");
      Fill(dialog, "Enter value:", "3");
      return int(QDialog::Accepted);
    };
    Click(Code(), "Bkpt on RegV");
    GoAndWait(Code());
    QCOMPARE(Messages(), QStringList{
        "Breakpoint on RegValue: T0 = 00000003 after the instruction at 80000408"});
    QCOMPARE(Pc(), 0x8000040Cu);
    QCOMPARE(Debugger::state.pcLine, 14);
    QCOMPARE(Register(Windows().Registers(), "R8"), QString("00000003"));
    // The dialog shows it and its Clear takes it away.
    QString shownValue;
    // Reopened, the dialog shows the set value as eight hex digits. Its Clear button ends it with
    // a result that is returned as is, and the breakpoint is gone either way.
    answer = [&shownValue](QDialog* dialog) {
      shownValue = dialog->findChild<QLineEdit*>("Enter value:")->text();
      dialog->findChild<QPushButton*>("Clear")->click();
      return dialog->result();
    };
    Click(Code(), "Bkpt on RegV");
    QCOMPARE(shownValue, QString("00000003"));
    QVERIFY(!Debugger::RegisterBreakpoint().has_value());
  }

  void rspWindowStepsAndStopsTheRsp() {
    OpenOverProgram();
    // Just after the store that starts the task, which waits at its start.
    Debugger::SetRegisterBreakpoint(9, 5);
    GoAndWait(Code());
    Debugger::ClearRegisterBreakpoint();
    Click(Code(), "Step");
    QWidget* rsp = Rsp();
    QCOMPARE(Register(rsp, "RSP Task"), QString("stopped"));
    QCOMPARE(Register(rsp, "RSP Next"), QString("04001000"));
    QCOMPARE(Line(rsp, 14), QString("04001000:\tADDIU\tAT, R0, 0x0005"));
    QCOMPARE(Marker(rsp, 14, 0), QString(">"));
    Click(rsp, "Step");
    QCOMPARE(Register(rsp, "RSP Next"), QString("04001004"));
    QCOMPARE(Register(rsp, "RSP AT"), QString("00000005"));
    QCOMPARE(Register(rsp, "SP_PC_REG"), QString("04001004"));

    // A breakpoint on the delay slot, two lines on; then both go.
    Listing(rsp)->selectRow(16);
    Click(rsp, "Bkpt on Exec");
    QCOMPARE(Line(rsp, 16), QString("*0400100C:\tADDIU\tV1, R0, 0x0007"));
    // RSP Go marks the task running, but it advances only while the machine runs, so the CPU's Go
    // is what reaches the slot's breakpoint.
    Click(rsp, "Go");
    QCOMPARE(Register(rsp, "RSP Task"), QString("running"));
    GoAndWait(Code());
    QCOMPARE(Messages().back(), QString("Encountered breakpoint at 0400100C"));
    QCOMPARE(Register(rsp, "RSP Task"), QString("stopped"));
    QCOMPARE(Register(rsp, "RSP Next"), QString("0400100C"));
    QCOMPARE(Register(rsp, "RSP V1"), QString("00000000"));
    // Stepping the slot runs its kept ADDIU (V1 becomes 7) and then moves to the branch's target
    // at 0x04001014.
    Click(rsp, "Step");
    QCOMPARE(Register(rsp, "RSP V1"), QString("00000007"));
    QCOMPARE(Register(rsp, "RSP Next"), QString("04001014"));

    // "Hold new tasks" is the machine's switch.
    auto* hold = rsp->findChild<QCheckBox*>("Hold new tasks");
    QVERIFY(hold->isChecked());
    hold->click();
    QVERIFY(!debug.holdRspTasks.load());
    // Closing lets the stopped task go on with the machine.
    window->OnCommand(Command::CloseDebugger);
    const bool finished = Machine::RunUntil(
        [this] { return Word(0x80100000) == 0x600DD0E5; }, Machine::Count() + 3000000);
    QVERIFY(finished);
    QCOMPARE(Word(0x80100008), 7u);
  }

  void watchpointOnADmaFromItsDialog() {
    OpenOverProgram();
    // KSEG1 addresses are listed by their physical range with a W for write. The dialog is
    // accepted only if exactly that one entry is listed, which leaves one watchpoint set.
    answer = [](QDialog* dialog) {
      if (dialog->objectName() != "Watchpoints") return int(QDialog::Rejected);
      Fill(dialog, "Start:", "A0200000");
      Fill(dialog, "End:", "A02000FF");
      dialog->findChild<QPushButton*>("Add")->click();
      auto* list = dialog->findChild<QListWidget*>("watchpoints");
      return list->count() == 1 && list->item(0)->text() == "00200000-002000FF W"
                 ? int(QDialog::Accepted)
                 : int(QDialog::Rejected);
    };
    Click(Windows().Memory(), "Watch...");
    QCOMPARE(Watchpoints::All().size(), size_t{1});
    GoAndWait(Code());
    QCOMPARE(Messages().size(), 1);
    // The PI DMA of 256 bytes into 0x00200000 stops the machine. The PC in the message is not
    // checked, but the listing has to show it.
    QVERIFY2(Messages()[0].startsWith("Watchpoint: PI DMA write of 256 bytes at 00200000, PC = "),
             qPrintable(Messages()[0]));
    QVERIFY2(Debugger::state.pcLine >= 0, "the listing followed PC");
  }
};

// QTEST_MAIN builds the application and runs the slots; the moc output included after it is what
// the Q_OBJECT class in this file needs.
QTEST_MAIN(DebuggerWindowsTest)
#include "debugger_windows_test.moc"
