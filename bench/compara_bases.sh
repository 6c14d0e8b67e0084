#!/bin/sh
# compara_bases.sh DIR_A DIR_B
# Compares, row for row, the ERP and portal databases two integration runs left
# (bench_integracao --pasta DIR keeps them in DIR/execucao): every table of both
# files dumped with sqlite3, rows sorted, then diffed. Timestamps of the runs'
# own day (sysdate, getdate(), datetime('now')) differ between runs and are masked.
# Exit status 0 when both hold the same rows.
set -eu
[ $# -eq 2 ] || { echo "usage: compara_bases.sh DIR_A DIR_B" >&2; exit 2; }
saida=$(mktemp -d)
trap 'rm -rf "$saida"' EXIT
dia=$(date +%Y-%m-%d)
diaUtc=$(date -u +%Y-%m-%d)

despeja() {  # file label
    for t in $(sqlite3 "$1" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); do
        sqlite3 -batch -noheader -separator '|' "$1" "SELECT '$t', * FROM \"$t\"" |
            sed -E "s/($dia|$diaUtc)[ T][0-9]{2}:[0-9]{2}(:[0-9]{2}(\.[0-9]+)?)?/<agora>/g" | LC_ALL=C sort
    done >"$saida/$2"
}

estado=0
for base in erp portal; do
    despeja "$1/execucao/$base.db" "a_$base"
    despeja "$2/execucao/$base.db" "b_$base"
    linhas=$(wc -l <"$saida/a_$base")
    if diff "$saida/a_$base" "$saida/b_$base" >"$saida/diff_$base"; then
        echo "$base: $linhas rows, identical"
    else
        echo "$base: DIFFERENT ($(grep -c '^[<>]' "$saida/diff_$base") differing rows); first differences:"
        head -20 "$saida/diff_$base"
        estado=1
    fi
done
exit $estado
