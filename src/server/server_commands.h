#pragma once
// The commands of ru4-library:
//
//   serve                  run the library's web service and take uploads
//   credit CODE +N|-N      add to or take from a login code's credit
//   works                  list the works
//   works price ID N       set a work's price
//   works remove ID        remove a work and its file
//   export FILE            write the whole library into one archive
//   import FILE            read an archive into an empty library
//
// Every command takes the same options: --data DIR, --listen ADDR:PORT, --database URL,
// --config FILE.

#include <QStringList>

namespace ru4::server {

// Runs the command line (without the program name); returns the exit code. serve runs the
// event loop of the application object the caller made.
int runCommandLine(const QStringList &arguments);

QString helpText();

}  // namespace ru4::server
