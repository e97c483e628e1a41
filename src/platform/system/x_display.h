#pragma once
// Monitor power, the screen saver and the mouse buttons of the desktop this program shows on.
//
// - Monitor power: the desktop's own display service where it offers one on the session bus
//   (GNOME's display configuration, whose power-save mode also reaches a Wayland session),
//   else the X server's DPMS extension.
// - Screen saver: the X server's screen saver settings (a time-out of 0 is off; on restores
//   the server's default time-out when it was off).
// - Mouse buttons: GNOME's own setting where the desktop is GNOME (it applies the hand to
//   every pointing device itself), else the X server's pointer mapping, with the first and
//   third buttons swapped for the left hand; every other button keeps its mapping.
//
// Each call connects to the X server named by DISPLAY. Anything that cannot be done (no X
// server, no DPMS, a button held down) throws ru4::Error with the reason.

namespace ru4::sys {

enum class MonitorPower { On, Standby, Off };

void setMonitorPower(MonitorPower power);
void setScreenSaverActive(bool active);
void setMouseLeftHanded(bool leftHanded);

// Whether the desktop's own services may take the monitor and mouse requests (set to false to
// use the X server alone).
void setUseDesktopDisplayService(bool use);

}  // namespace ru4::sys
