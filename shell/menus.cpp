/*
 * Fills the menu bar from kItems. Each row names its top menu by index, an optional submenu, its
 * text (null for a separator), its command id and its flag bits. A submenu is created at the
 * position of its first row, and later rows with the same index are appended to it. Each action's
 * triggered handler undoes the automatic check toggle, then calls the callback with the context
 * and the id. The returned hash maps each id to its action, which the window uses to grey and
 * check items.
 */
#include "shell/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "core/commands.h"

namespace Shell {

namespace {

// Bits combine with |. For example, kGrey | kCheckable (3) gives a disabled item that can show a
// check mark but starts unchecked.
enum Flags : unsigned {
  kPlain = 0,
  kGrey = 1,         // initially disabled
  kCheckable = 2,    // shows a check mark when on
  kChecked = 4,      // initially checked
};

struct Item {
  int menu;          // index into kMenus
  const char* text;  // nullptr: separator
  int id;
  unsigned flags;
  // -1 places the row directly in its top menu. Separators take the index too, so a separator can
  // sit inside a submenu.
  int submenu = -1;  // index into kSubmenus for the items of a submenu
};

constexpr const char* kMenus[] = {"&File", "&Options", "Cirro&lux", "&Debug", "&Help"};
constexpr const char* kSubmenus[] = {"&Mix with N64 audio", "Window &Scale"};

using namespace Command;

// Row order is menu order. Separator rows carry id 0 and never reach the id hash.
const Item kItems[] = {
    {0, "&Open...", Open, kPlain},
    {0, "&Load State...", LoadState, kPlain},
    {0, "&Save State...", SaveState, kGrey},
    {0, "Show ROM &Info...", ShowRomInfo, kGrey},
    {0, nullptr, 0, kPlain},
    {0, "&Reset", Reset, kGrey},
    {0, "&Pause", Pause, kGrey | kCheckable},
    {0, nullptr, 0, kPlain},
    {0, "E&xit", Exit, kPlain},

    {1, "&Video Settings...", VideoSettings, kPlain},
    {1, "&1x", WindowScale1x, kCheckable, 1},
    {1, "&2x", WindowScale2x, kCheckable | kChecked, 1},
    {1, "&3x", WindowScale3x, kCheckable, 1},
    {1, "&4x", WindowScale4x, kCheckable, 1},
    {1, nullptr, 0, kPlain, 1},
    {1, "&Integer Scaling", IntegerScaling, kCheckable | kChecked, 1},
    {1, "&Audio Settings...", AudioSettings, kPlain},
    {1, nullptr, 0, kPlain},
    {1, "Controller &1...", Controller1, kPlain},
    {1, "Controller &2...", Controller2, kPlain},
    {1, "Controller &3...", Controller3, kPlain},
    {1, "Controller &4...", Controller4, kPlain},
    {1, nullptr, 0, kPlain},
    {1, "&Register Filetypes...", RegisterFiletypes, kPlain},

    {2, "Control Panel...", CirroluxControlPanel, kGrey},
    {2, nullptr, 0, kPlain},
    {2, "&Open...", CirroluxOpen, kPlain},
    {2, "&Play", CirroluxPlay, kGrey},
    {2, "Pa&use", CirroluxPause, kGrey | kCheckable},
    {2, "&Stop", CirroluxStop, kGrey},
    {2, nullptr, 0, kPlain},
    {2, "&N64 audio only", MixN64Only, kCheckable, 0},
    {2, "&Cirrolux audio only", MixCirroluxOnly, kCheckable, 0},
    {2, "&Both N64 audio and Cirrolux", MixBoth, kCheckable | kChecked, 0},

    {3, "Enter &Debugger...", EnterDebugger, kPlain},
    {3, "&Close Debugger", CloseDebugger, kGrey},
    {3, "Refresh Debugger Windows", RefreshDebuggerWindows, kPlain},
    {3, nullptr, 0, kPlain},
    {3, "Stop on Unknown &Opcodes", StopOnUnknownOpcodes, kCheckable | kChecked},
    {3, "Stop on Unknown &Memory Accesses", StopOnUnknownMemoryAccesses, kCheckable | kChecked},
    {3, "&Log MMIO Register Accesses", LogMmio, kCheckable},

    {4, "&About...", About, kPlain},
};

}  // namespace

QHash<int, QAction*> BuildMenuTree(QMenuBar* bar, CommandCallback callback, void* context) {
  QHash<int, QAction*> actions;
  QMenu* menus[std::size(kMenus)];
  for (size_t i = 0; i < std::size(kMenus); ++i) menus[i] = bar->addMenu(kMenus[i]);
  // Each entry stays null until the first row that names that submenu.
  QMenu* submenus[std::size(kSubmenus)] = {};
  for (const Item& item : kItems) {
    QMenu* menu = menus[item.menu];
    if (item.submenu >= 0) {
      QMenu*& submenu = submenus[item.submenu];
      if (submenu == nullptr) submenu = menu->addMenu(kSubmenus[item.submenu]);
      menu = submenu;
    }
    if (item.text == nullptr) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.text);
    action->setEnabled(!(item.flags & kGrey));
    action->setCheckable((item.flags & kCheckable) != 0);
    action->setChecked((item.flags & kChecked) != 0);
    // Check marks follow the program's state, not the click: a checkable
    // item is set back before its command decides.
    const int id = item.id;
    // The bar is the connection's context object, so the handler goes away with the bar.
    QObject::connect(action, &QAction::triggered, bar, [action, callback, context, id] {
      // Qt flips a checkable action before emitting triggered; this flips it back. Example:
      // clicking an unchecked Pause leaves it unchecked until PauseCommand checks it after
      // actually pausing.
      if (action->isCheckable()) action->setChecked(!action->isChecked());
      callback(context, id);
    });
    actions.insert(id, action);
  }
  return actions;
}

}  // namespace Shell
