#!/usr/bin/env python3
"""How good `tarvo suggest` is on every page of the corpus.

For each page the table below names the list a user would want, the example(s) given
for it (the first story, and a second one where one example cannot tell the list
apart), a template written by hand that takes exactly that list (checked with
`tarvo try`), and the first ten stories it gives. The script runs the hand-written
template with `tarvo try` (and stops when its first ten texts are not the table's, so
the table cannot drift from the pages), runs `tarvo suggest` with the examples, and
reports for each page whether the suggested templates give every expected story in
order with its link, how many other headlines came along, how many examples were
needed and how long the command took.

    bench/suggest_corpus.py [--tarvo build/native/tarvo] [--corpus DIR] [--print-expected]

--print-expected prints the first ten texts the hand-written templates give, for
writing the table. The corpus is ../shared/corpus beside the checkout, or $TARVO_CORPUS;
without it the script says it was skipped.
"""
import argparse
import html
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BASE = "http://pages.example/section/index.html"
LINK = '<a href="%u1%">%n2%</a>'


def repeat(story, times, anchor=""):
    return (anchor + "%s" if anchor else "") + story * times


# page, examples, hand-written page template, headline template, encoding, first ten texts
PAGES = [
    ("hackernews-front.html", ["Stop and Seize"],
     repeat('<td class="title"><a href="%i"%s>%i</a>%s', 30), LINK, "utf-8",
     ["Stop and Seize", "Civil Forfeiture: How prosecutors seize the assets of the innocent",
      "Show HN: Linkwok- Picking up where search engines left off", "Juliabox",
      "Failing the Startup Game at Unbabel \u2013 Take 2",
      "Show HN: Recently started working on an open source data grid editor in JS/HTML",
      "Lessons I learned from the failure of my first startup, Dinnr",
      "Bypassing a Python sandbox by abusing code objects",
      "Reverse engineering a counterfeit 7805 voltage regulator",
      "Show HN: My first app \u2013 The minimalist distance-based transit alarm"]),
    ("bbc-home.html", ["Ukraine truce shaken by new shelling", "UK set to challenge EU bonus cap"],
     repeat('<h3 class="hero_title">  <a href="%i"%s>%i</a>%s', 12), LINK, "utf-8",
     ["Ukraine truce shaken by new shelling",
      "UK set to challenge EU bonus cap",
      "Sunday’s Euro 2016 qualifiers",
      "Lee Miller's 'selfie' in Hitler's bath",
      "Jitters? Act like a starfish",
      "Cycling the seven seas",
      "Who says the camera never lies?",
      "The secret to acing exams",
      "London’s weekly beer pilgrimage",
      "How to win at (almost) everything"]),
    ("xinhua-home.html", ["民俗专家:月饼可以送 但别变了味", "北大今年农村户籍新生超18%创近年来最高"],
     # The 26 news lists of the sections, ten stories each.
     repeat(repeat('<li%s<a href="%i"%s>%i</a>%s', 10, '<div class="part_con_c">%s<div class="left">%s<ul class="list">'),
            26), LINK, "utf-8",
     ["民俗专家:月饼可以送 但别变了味",
      "北大今年农村户籍新生超18%创近年来最高",
      "购物卡腐败仍有空间实名制能否更进一步",
      "中国将支持更多城市实行落地签过境免签",
      "男子网购军装冒充中校 帮人\"上军校\"诈骗30万",
      "19省份公布中秋节“四风”问题举报电话(图)",
      "北京中秋假期首日16小时共118万辆车上高速",
      "专家：外语社会化考试不可能一步到位",
      "大学门口打人 兰州4城管停职",
      "北京警方今年上半年为28名被诬告警察正名"]),
    ("arabicmedia-directory.html", ["الجزيرة نت"],
     repeat('<div class="cnnNavText">%s<a target="_top" href="%i"%s>%i</a>%s', 13), LINK, "windows-1256",
     ["الجزيرة نت",
      "العرب اونلاين",
      "Alquds - جريدة القدس",
      "القدس العربي",
      "جريدة الشرق الأوسط",
      "Youm7 - اليوم السابع",
      "جريدة الزمان",
      "إيلاف",
      "سويس إنفو العربي",
      "عرب تايمز"]),
    ("newscomau-home.html", ["Bali 'confession' to help mate", "Giant hummus in name of world peas"],
     repeat('<div class="story-block sbpos-%s<h4 class="heading">%s<a href="%i"%s>%i</a>%s', 24), LINK, "utf-8",
     ["Bali 'confession' to help mate",
      "Fire breaks out in 'catastrophic fire zone'",
      "Hunger striker 'shrinking away to nothing'",
      "Girl weeps blood 'up to 50 times a day'",
      "Ricki-Lee says women don't relate to Jen",
      "Giant hummus in name of world peas",
      "Robber hides in see-through plastic bag",
      "Speeding millionaire cops $315,000 fine",
      "Man's Happy Birthday wish - in manure",
      "Machine is a real turn-off - literally"]),
    ("google-serp.html", ["Apple - Download music and more with iTunes. Play it all on iPod."],
     repeat('<!--m--><li class=g><h3 class=r><a href="%i"%s>%i</a>%s', 10), LINK, "utf-8",
     ["Apple - Download music and more with iTunes. Play it all on iPod.",
      "Apple - iPod classic - Hold 40000 songs in your pocket.",
      "iPod - Wikipedia, the free encyclopedia",
      "Apple iPod reviews, news and videos - CNET.com",
      "All things iPod, iPhone, iTunes and beyond | iLounge",
      "Amazon.com: iPod: Electronics",
      "Welcome to the Apple Store - Apple Store (U.S.)",
      "Cheap iPods - Best Prices iPod & iPod Touch | Save Money",
      "iPod - Blendtec - Home of mixers, blenders, grain mills and more",
      "iPodLinux :: Home"]),
    ("duckduckgo-serp.html", ["WHAT REALLY HAPPENED | The History The US Government HOPES ..."],
     repeat('<a rel="nofollow" class="large" href="%i"%s>%i</a>%s', 30), LINK, "utf-8",
     ["WHAT REALLY HAPPENED | The History The US Government HOPES ...",
      "What Happened - Wikipedia, the free encyclopedia",
      "What Happened in My Birth Year?",
      "What Happened? (feat. 5secondfilms) - YouTube",
      "What Happened? - TV.com",
      "What happen or what happened? - ProZ.com",
      "Happened | Define Happened at Dictionary.com",
      "Happened - definition of happened by The Free Dictionary",
      "Happen | Definition of happen by Merriam-Webster",
      "Dope D.O.D. - What happened (Official Video) - YouTube"]),
    ("yandex-serp.html", ["Games - Free Online Games at Addicting Games!"],
     repeat('<h2 class="serp-item__title clearfix">%s<a class="b-link serp-item__title-link serp-item__title-link" '
            'href="%i"%s>%i</a>%s', 10), LINK, "utf-8",
     ["Games - Free Online Games at Addicting Games!",
      "Game01.ru - Флеш игры онлайн на 146% бесплатно",
      "Torrent- games.net :: торрент игры - Скачать игры через торрент",
      "Y- GAMES.ru - Игры, игры, игры и только игры!",
      "\" Игры@mail.ru\" - игровой портал",
      "Games.com: Play Games Online - Free Games, Download Games, Game Tips",
      "Free Online Games - Agame.com",
      "GameGuru.ru — лучшие компьютерные игры 2014 и 2015 года: все для игр...",
      "More Games",
      "Games at Miniclip.com - Play Free Online Games"]),
    ("googlede-serp.html", ["Cloud Computing – Wikipedia"],
     (repeat('<div class="r">%s<a href="%i"%s<h3 class="LC20lb">%i</h3>%s', 3, '<h2 class="bNg8Rb">Webergebnisse</h2>')
      + repeat('<div class="r">%s<a href="%i"%s<h3 class="LC20lb">%i</h3>%s', 96, '<span id="fld"></span>')), LINK, "utf-8",
     ["Cloud Computing – Wikipedia",
      "Was ist Cloud Computing? Leitfaden für Einsteiger | Microsoft Azure",
      "Cloud Computing – Cloud Anbieter und Preise vergleichen",
      "Angebot Cloud Services | abraxas.ch",
      "Cloud-Service-Modelle: IaaS, PaaS, SaaS - Deutschland | IBM",
      "Erläuterungen zu Cloud Computing - EDÖB - Admin.ch",
      "Cloud Computing, Cloud Consulting und Cloud Beratung für IaaS ...",
      "Schweizer Cloud Computing Gesamtlösung mit der MTF Swiss Cloud",
      "Cloud Computing Grundlagen - BSI",
      "Cloud Computing Ende-zu-Ende angewendet, Datenschutz und ..."]),
    ("boingboing-blog.html", ["Slipstream Science Fiction anthology defies genre conventions"],
     repeat("<h3>%i</h3>%s", 60), "%n1%", "utf-8",
     ["Slipstream Science Fiction anthology defies genre conventions",
      "College kids reportedly taking more smart drugs",
      "UFO sighting picture photoshopping contest",
      "Rube Goldberg machine built out of sticks and stones",
      "Lampooning the American dismissal of Gitmo suicides",
      "Neil Gaiman tribute CD sneak-peek",
      "Block DRM license plate",
      "Chairs upholstered with lush photos",
      "Corruptibles: Copyright's tech-fighting supervillains",
      "WIPO meets to screw up podcasting, Barcelona, June 21"]),
    ("tenderlove-blog.html", ["Back Home!"],
     repeat('<h2 class="postitle"><a href="%i"%s>%i</a>%s', 10), LINK, "utf-8",
     ["Back Home!",
      "Meow meow meow meow meow",
      "Write your Rails view in……. JavaScript?",
      "Take it to the limit one more time",
      "New Ruby Implementation - Brobinius",
      "Laser Etch My Macbook Air",
      "mechanize version 0.7.5 has been released!",
      "Profiling Database Queries in Rails",
      "mechanize version 0.7.1 has been released!",
      "Automated Youtube Uploads"]),
    ("bbcarabic-section.html", ['البابا: اوقفوا "المجزرة" في سوريا قبل ان تتحول البلاد الى "أطلال"'],
     repeat('<li class="teaser ts-headline%s<a href="%i"%s>%i</a>%s', 5), LINK, "utf-8",
     ["البابا: اوقفوا \"المجزرة\" في سوريا قبل ان تتحول البلاد الى \"أطلال\"",
      "البابا: اوقفوا \"المجزرة\" في سوريا قبل ان تتحول البلاد الى \"أطلال\"",
      "واشنطن: \"خطاب الأسد منفصل عن الواقع\"",
      "الأسد يطرح حلا سياسيا والمعارضة تقول إنها محاولة للتشبث بالسلطة",
      "نتنياهو: اسرائيل تبني سياجا مكهربا في الحدود السورية"]),
    ("cnn-article.html", ["Harry and Meghan talk about decision to leave royal life"],
     repeat('<h3 class="cd__headline"%s<a href="%i"%s<span class="cd__headline-text%s>%i</span>%s', 15), LINK, "utf-8",
     ["Harry and Meghan talk about decision to leave royal life",
      "Foster: Harry and Meghan's new baby's name a nod to the Queen",
      "Prince William speaks out after Harry and Meghan's interview",
      "UK's 1st Black female MP reacts to Prince William's claim that royal family is not racist",
      "Royal family responds to Harry and Meghan interview",
      "Prince Harry says he grew up unaware of unconscious bias",
      "Prince Harry says the Queen was not allowed to meet him last year",
      "Meghan and Harry announce they're expecting second child",
      "See Prince Harry and James Corden tour LA on open-air bus",
      "Duchess of Sussex says Buckingham Palace is 'perpetuating falsehoods'"]),
    ("furche-dossier.html", ["Bolsonaro und Corona"],
     repeat('<h2 class="default-teaser__title"><a href="%i"%s>%i</a>%s', 49), LINK, "utf-8",
     ["Bolsonaro und Corona: Unfähig mit M...",
      "Corona und Medien: Shut up nach Shu...",
      "Die Frage nach Gott in der Corona-K...",
      "Jugendarbeitslosigkeit und Corona: ...",
      "Nach Corona: Die exponentiellen Opt...",
      "Unter dem Diktat der Virokraten?",
      "Wie Einzelunternehmen durch die Kri...",
      "Stunde der Wahrheit für Filmfestiva...",
      "Covid-19 und Brasilien: Zwischen Ve...",
      "Steiermark-Wahlen in Corona-Zeiten"]),
    ("chip-category.html", ["Aldi leuchtet: LED-Röhren-Testsieger im Angebot"],
     repeat('<h4 class="sr-only">%i</h4>%s<a %shref="%i"%s', 20), '<a href="%u2%">%n1%</a>', "utf-8",
     ["Aldi leuchtet: LED-Röhren-Testsieger im Angebot",
      "Mal mit Druck durchwischen: Aldi Süd mit Kärcher-Angebote",
      "Schimmelbekämpfung leichtgemacht: Aldi Nord-Luftentfeuchter im Angebot",
      "Heizkosten sparen und Raumklima verbessern: Tipps und Geräte, die helfen",
      "Gegen dicke Luft: Aldi Nord bietet Luftreiniger an",
      "Druckluft-Werkzeug bei Aldi: Duro Kompressor und vier Druckluft-Werkzeugsets im Angebot",
      "Kabelfrei und günstig Heimwerken: 20 Euro-Akkuschrauber bei Aldi Süd",
      "Sicherheitsschnäppchen beim Discounter: Rauchmelder bei Aldi Nord",
      "Test: Lupusec XT1 Plus Starter Pack (Smarte Alarmanlage im Praxistest)",
      "Heizpilz für die heimische Terrasse kaufen: Das müssen sie wissen"]),
    ("wikipedia-list.html", ["Repeat Performance"],
     repeat('<th%s><i><a href="%i"%s>%i</a>%s', 61), LINK, "utf-8",
     ["Repeat Performance",
      "The Time Travelers",
      "Journey to the Center of Time",
      "Urusei Yatsura 2: Beautiful Dreamer",
      "Mirror for a Hero",
      "12:01 PM",
      "12:01",
      "Groundhog Day",
      "Christmas Every Day",
      "Retroactive"]),
    ("yahoo-stream.html", ["Russia says foreign spies plan cyber attack on banking system"],
     repeat('<h3 class="M(0) Py(1px)"><a class="Td(n) Fz(13px) C(#0078ff):h LineClamp(4,96px) C(#020e65) '
            'smartphone_C(#000) smartphone_Fz(19px)" href="%i"%s<span%s>%i</span>%s', 30), LINK, "utf-8",
     ["Russia says foreign spies plan cyber attack on banking system",
      "EU leader expects bloc to extend sanctions on Russia in 2017",
      "Exclusive: How Putin, Khamenei and Saudi prince got OPEC deal done",
      "Clean athletes still waiting for prize money from dopers",
      "The US's military edge over Russia and China has come down to one plane",
      "Investigator Believes Sex Trafficking Could Be Motive Behind Sherri Papini Kidnapping Case",
      "Protesting the Dakota Access pipeline",
      "Pluto is hiding a gigantic liquid ocean you would never, ever want to swim in",
      "Selena Gomez Is the Queen of Instagram",
      "Law Student Denied Entry to Campus Because Her Skirt Was ‘Not Long Enough’"]),
]


def corpus_dir(given):
    if given:
        return given
    if os.environ.get("TARVO_CORPUS"):
        return os.environ["TARVO_CORPUS"]
    return os.path.join(HERE, "..", "..", "shared", "corpus")


def from_json_bytes(text):
    """The command's JSON writes bytes 0x80-0xFF as \\u00XX: the bytes back."""
    return text.encode("latin-1")


def headline_parts(headline):
    """(visible text, link) of a headline the templates wrote."""
    match = re.match(r'<a href="([^"]*)">(.*)</a>$', headline, re.S)
    if not match:
        return html.unescape(headline).strip(), ""
    return html.unescape(re.sub(r"<[^>]*>", "", match.group(2))).strip(), match.group(1)


def run_try(tarvo, page, page_template, headline_template, encoding):
    with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as out:
        out.write(page_template.encode("utf-8"))
        path = out.name
    try:
        result = subprocess.run([tarvo, "try", "--page", page, "--template", path, "--headline-template",
                                 headline_template, "--base-url", BASE, "--json"],
                                capture_output=True, check=True)
    finally:
        os.unlink(path)
    data = json.loads(result.stdout)
    return [headline_parts(from_json_bytes(h).decode(encoding, "replace")) for h in data["headlines"]]


def run_suggest(tarvo, page, examples):
    args = [tarvo, "suggest", "--page", page, "--base-url", BASE, "--json"]
    for example in examples:
        args += ["--example", example]
    started = time.perf_counter()
    result = subprocess.run(args, capture_output=True)
    seconds = time.perf_counter() - started
    data = json.loads(result.stdout) if result.stdout.strip() else {"found": False}
    if not data.get("found"):
        return None, seconds, result.stderr.decode("utf-8", "replace").strip()
    texts = [from_json_bytes(t).decode("utf-8", "replace") for t in data["headlines"]]
    links = [from_json_bytes(a).decode("utf-8", "replace") for a in data["addresses"]]
    return list(zip([html.unescape(t).strip() for t in texts], links)), seconds, ""


def same_text(a, b):
    return " ".join(a.split()) == " ".join(b.split())


def matched_in_order(expected, found):
    """How many of |expected| stand in |found| in their order, text and link alike, and
    the first that does not."""
    at = 0
    count = 0
    missing = None
    for text, link in expected:
        for i in range(at, len(found)):
            if same_text(found[i][0], text) and found[i][1] == link:
                count += 1
                at = i + 1
                break
        else:
            if missing is None:
                missing = text
    return count, missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tarvo", default=os.path.join(HERE, "..", "build", "native", "tarvo"))
    parser.add_argument("--corpus")
    parser.add_argument("--print-expected", action="store_true")
    args = parser.parse_args()
    pages = os.path.join(corpus_dir(args.corpus), "pages")
    if not os.path.isdir(pages):
        print(f"skipped: no corpus at {pages} (set TARVO_CORPUS or --corpus)")
        return 0

    rows = []
    problems = 0
    for name, examples, page_template, headline_template, encoding, first_ten in PAGES:
        page = os.path.join(pages, name)
        expected = run_try(args.tarvo, page, page_template, headline_template, encoding)
        if args.print_expected:
            print(name, len(expected))
            for text, _ in expected[:10]:
                print("     ", json.dumps(text, ensure_ascii=True))
            continue
        texts = [text for text, _ in expected[:10]]
        if len(texts) != len(first_ten) or not all(same_text(a, b) for a, b in zip(texts, first_ten)):
            print(f"{name}: the hand-written template no longer gives the table's first ten: {texts}")
            problems += 1
            continue
        found, seconds, error = run_suggest(args.tarvo, page, examples)
        if found is None:
            rows.append((name, len(expected), 0, 0, len(examples), seconds, "no suggestion: " + error))
            problems += 1
            continue
        taken, missing = matched_in_order(expected, found)
        note = "" if missing is None else f"first one missing: {missing!r}"
        if taken != len(expected):
            problems += 1
        rows.append((name, len(expected), taken, len(found) - taken, len(examples), seconds, note))
    if args.print_expected:
        return 0

    print(f"{'page':28} {'expected':>8} {'found':>6} {'extra':>6} {'examples':>8} {'ms':>6}  notes")
    for name, expected, taken, extra, examples, seconds, note in rows:
        print(f"{name:28} {expected:8} {taken:6} {extra:6} {examples:8} {seconds * 1000:6.0f}  {note}")
    complete = sum(1 for row in rows if row[1] == row[2])
    second = sum(1 for row in rows if row[4] > 1)
    print(f"{complete} of {len(PAGES)} pages give every expected story; a second example on {second}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
