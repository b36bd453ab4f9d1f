#include "import/big_readln.h"

#include "main/errors.h"

void BigReadln::big_open(const std::string&) {
    throw AppError("not implemented");
}
void BigReadln::big_read_line() {}
bool BigReadln::big_eof() const {
    return true;
}
void BigReadln::big_close() {}
