// Windows test builds only: system() answers the command's exit code itself.
#pragma once

#define WEXITSTATUS(status) (status)
