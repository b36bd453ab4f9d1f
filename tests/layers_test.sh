#!/bin/bash
# The core library (core/, import/, records/, path/) stands on nothing above it: no Qt
# header and no header of the front ends. A file that breaks this is named.
# usage: layers_test.sh SRC_DIR
set -u
. "$(dirname "$0")/check.sh"
src=$1

# Qt's headers are <QtWidgets>, <QString>, <qglobal.h>, ...; ours are quoted
# with their folder ("core/errors.h").
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt|Q[A-Z]|q[a-z]+\.h)'
upward='^[[:space:]]*#[[:space:]]*include[[:space:]]*"(window|cli)/'
for layer in core import records path engine; do
    check "$layer/ includes no Qt header" "" \
        "$(grep -rEl "$qt" "$src/$layer" | sed "s#^$src/##")"
    check "$layer/ includes no front-end header" "" \
        "$(grep -rEl "$upward" "$src/$layer" | sed "s#^$src/##")"
done
finish
