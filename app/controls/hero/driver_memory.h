#pragma once

namespace pictarra::app {

// The OpenGL stack brings in large libraries (Mesa's driver, LLVM) that stay loaded for the rest
// of the process once used. These two calls hand their pages back to the kernel while no
// context exists, so a hidden program holds about what it held before it ever drew with OpenGL;
// the pages come back from the page cache on the next use.

// Remembers which files the process had mapped before its first OpenGL context.
void noteMappingsBeforeGraphics();

// Pages out the files mapped since noteMappingsBeforeGraphics and returns freed heap to the
// system. Only reads and advises: nothing is unmapped, so it is safe while threads of the driver
// sleep.
void releaseGraphicsDriverMemory();

// Takes the pages of every library's and the program's own code out of the process's working set
// (they stay in the page cache, and come back with a minor fault when next run): what showing a
// window touched of the toolkit's code does not stay counted to a program that sits in the tray.
void dropProgramTextFromWorkingSet();

} // namespace pictarra::app
