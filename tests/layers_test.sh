#!/bin/bash
# The core library (core/, import/, records/, path/, engine/) stands on
# nothing above it: no Qt header and no header of the front ends or the
# pictures; and core/, the ground floor, includes nothing of the floors above
# it either. A file that breaks this is named.
# usage: layers_test.sh SRC_DIR
set -u
. "$(dirname "$0")/check.sh"
src=$1

# Qt's headers are <QtWidgets>, <QString>, <qglobal.h>, ...; ours are quoted
# with their folder ("core/errors.h").
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt|Q[A-Z]|q[a-z]+\.h)'
ours='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'
above_core='(window|cli|picture)/'
for layer in core import records path engine; do
    check "$layer/ includes no Qt header" "" \
        "$(grep -rEl "$qt" "$src/$layer" | sed "s#^$src/##")"
    check "$layer/ includes no header of a front end or the pictures" "" \
        "$(grep -rEl "$ours$above_core" "$src/$layer" | sed "s#^$src/##")"
done
check "core/ includes nothing of import/, records/, path/ or engine/" "" \
    "$(grep -rEl "$ours(import|records|path|engine)/" "$src/core" | sed "s#^$src/##")"
finish
