# The Qt window program (filled in with the window work).
