// The main window's menu tree: every item with its command id, its initial
// grey and check state and its keyboard accelerator (the & in its text).
#pragma once

#include <QHash>

class QAction;
class QMenuBar;

namespace Shell {

// Fills the menu bar from one table; choosing an item calls
// callback(context, id). Returns the items by command id.
using CommandCallback = void (*)(void* context, int commandId);
QHash<int, QAction*> BuildMenuTree(QMenuBar* bar, CommandCallback callback, void* context);

}  // namespace Shell
