#!/usr/bin/env bash
# Renders sample invoice-offers with `lyra invoice render` and turns every page
# into a PNG (pdftoppm, 80 dpi) for a look beside the document's description:
#   standard   three rows, coupon, paid delivery
#   pickup     no coupon, pick-up: the totals have exactly three rows
#   empty      an empty cart
#   long-name  a name that wraps over several lines
#   many-rows  120 rows over several pages
# Usage: scripts/render-invoice-samples.sh [OUT_DIR]   (default build/invoice-samples)
# The tool is $LYRA, else build/default/src/cli/lyra (build it first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/invoice-samples}"
lyra="${LYRA:-$root/build/default/src/cli/lyra}"
mkdir -p "$out"

python3 - "$out" <<'PY'
import json, sys, os
out = sys.argv[1]
pickup = "Самовывоз г.Москва 1я ул.Складская д.4"
delivery = "До ближайшего пункта выдачи по адресу — г. Тверь, ул. Советская, д. 5"
def row(i, name="Автоматический выключатель ВА47-29 3P 25А", qty="2 шт"):
    return [str(i), name, qty, "1 250,00", "2 500,00", "5 дней"]
def order(rows, coupon="0", where=pickup, cost="0,00"):
    return {
        "couponText": coupon,
        "buyerLine": "ООО «Ромашка», ИНН 7701234567, г. Москва, ул. Ленина, д. 1, тел: +7 999 123-45-67",
        "deliveryText": where, "deliveryCostText": cost,
        "totalText": "7 350,00", "vatText": "1 250,00",
        "amountInWords": "Семь тысяч триста пятьдесят рублей 00 копеек",
        "dateText": "05.03.2024", "cartRows": rows, "lineCountText": str(len(rows)),
        "invoiceNumber": 123456789,
    }
long_name = ("Щит распределительный навесной ЩРН-36 IP31 с монтажной панелью, дверцей и замком, "
             "металлический, серый, 600x400x220 мм, в комплекте с DIN-рейкой и шинами N и PE")
samples = {
    "standard": order([row(i) for i in range(1, 4)], "–2%", delivery, "1 000,00"),
    "pickup": order([row(i) for i in range(1, 4)]),
    "empty": order([]),
    "long-name": order([row(1), row(2, long_name, "7 шт"), row(3)], "–3%", delivery, "0,00"),
    "many-rows": order([row(i, "Изделие %03d" % i) for i in range(1, 121)], "–1%", delivery, "1 000,00"),
}
for name, content in samples.items():
    with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(content, f, ensure_ascii=False, indent=1)
PY

for name in standard pickup empty long-name many-rows; do
  "$lyra" invoice render "$out/$name.json" "$out/$name.pdf" >/dev/null
  rm -f "$out/$name"-*.png
  pdftoppm -r 80 -png "$out/$name.pdf" "$out/$name"
  echo "$out/$name.pdf: $(ls "$out/$name"-*.png | wc -l) page(s)"
done
