@echo off
rem ZUNO-VESK-12 in a 1280x720 window that can be resized; Alt+Enter switches to full screen
rem and back. The console closes at once: the intro runs on by itself.
start "" "%~dp0zuno-vesk-12.exe" --window
