"""The end-to-end harness: the launcher's real window on a virtual X server, driven like a user.

runner   one test case per process: its options, its own temporary folder, what it keeps
display  an X server of its own, screen grabs, picture comparison, bounded waits
buttons  the launcher's window and its buttons, read from the layout by layout-check --list
launcher what both drivers share: a disc folder with the launcher, its window, its pictures
x11      the Linux program on its X server
wine     Veltrix.exe under Wine on its X server
"""
