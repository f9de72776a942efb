#pragma once

// Windows only. On a console, mingw's printf hands the C library one byte at a time, and
// the console decodes every write by itself: a character of several UTF-8 bytes would
// show as U+FFFD whatever the console's code page. So the standard streams that are a
// console write into a pipe instead, and a thread of the relay's own writes what comes
// out of it to the console as whole characters with WriteConsoleW. Pipes and files get
// the bytes as they are, and the console keeps the code page the user gave it.
//
// Started once, before anything is printed; at exit the streams are flushed and the
// relay writes the rest before the process ends. A process ended without exit (a closed
// console window) loses what the relay had not written yet.
void RelayConsoleOutput();
