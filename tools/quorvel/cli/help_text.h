// The texts of --help and --version.
#pragma once

void print_help();
void print_version();
