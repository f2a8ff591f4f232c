// Menu command identifiers. The machine posts some of them (40029 after a
// report while the debugger is open) and sets the menu states of others
// while a ROM loads.
#pragma once

namespace Command {

inline constexpr int Exit = 40003;
inline constexpr int About = 40006;
inline constexpr int LoadState = 40009;
inline constexpr int SaveState = 40010;
inline constexpr int Reset = 40011;
inline constexpr int ShowRomInfo = 40013;
inline constexpr int Open = 40015;
inline constexpr int EnterDebugger = 40016;
inline constexpr int Pause = 40017;
inline constexpr int CloseDebugger = 40022;
inline constexpr int StopOnUnknownOpcodes = 40023;
inline constexpr int StopOnUnknownMemoryAccesses = 40024;
inline constexpr int LogMmio = 40025;
inline constexpr int VideoSettings = 40026;
inline constexpr int AudioSettings = 40027;
inline constexpr int RegisterFiletypes = 40028;
inline constexpr int RefreshDebuggerWindows = 40029;
inline constexpr int Controller1 = 40030;
inline constexpr int Controller2 = 40031;
inline constexpr int Controller3 = 40032;
inline constexpr int Controller4 = 40033;
inline constexpr int CirroluxControlPanel = 40034;
inline constexpr int CirroluxOpen = 40035;
inline constexpr int CirroluxPlay = 40036;
inline constexpr int CirroluxPause = 40037;
inline constexpr int CirroluxStop = 40038;
inline constexpr int MixN64Only = 40040;
inline constexpr int MixCirroluxOnly = 40041;
inline constexpr int MixBoth = 40042;
// Options > Window Scale: 1x to 4x, and whether to scale by whole
// multiples only.
inline constexpr int WindowScale1x = 40050;
inline constexpr int WindowScale2x = 40051;
inline constexpr int WindowScale3x = 40052;
inline constexpr int WindowScale4x = 40053;
inline constexpr int IntegerScaling = 40054;

}  // namespace Command
