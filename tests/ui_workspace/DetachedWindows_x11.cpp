// Detached pane windows on an X server (filled in below).
