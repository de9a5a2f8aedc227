// mardel_make_database DESCRIPTION.json OUTPUT_DIRECTORY: writes the three database files.
#include <cstdio>
#include <exception>

#include "tools/database_builder/database_builder.h"

// Exits with 2 for a wrong argument count, 1 after printing an exception's text, and 0 on success.
// The whole set is built before WriteDatabaseSet starts, so a bad description writes no files.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DESCRIPTION.json OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  try {
    std::string description = database_builder::ReadDescriptionFile(argv[1]);
    database_builder::WriteDatabaseSet(database_builder::BuildDatabaseSetFromText(description),
                                       argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
