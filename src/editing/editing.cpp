// The editing subsystem's library; its parts register themselves with the main window.
