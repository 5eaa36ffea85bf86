// The texts of --help and --version.
#pragma once

void print_help();
void print_version();

// "0.4": the version as --version, the report lines and the JSON document give it.
const char *tool_version();
