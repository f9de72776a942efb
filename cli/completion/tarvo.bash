# bash completion for tarvo(1)
#
# Item names come from "tarvo KIND list" in the folder the line works in, and only
# when a tarvo.cfg is there. They are matched and quoted as plain strings: nothing
# read from the settings is ever expanded or evaluated (no compgen -W on them).

_tarvo_commands="try suggest dump write import export run status options site output template help"

# The stored options, as "tarvo options" takes their names.
_tarvo_option_names="timer-enabled auto-save timer-interval view-mode execute warn-after-failures
  notify-new-headlines"

# Options that take a value, and what the value is.
_tarvo_file_options="--page --template --headline-template-file --news-template-file --save-page
  --settings --heading-file --site-heading-file --new-headline-file --old-headline-file
  --site-closing-file --closing-file --file --ca-file"
_tarvo_value_options="--url --headline-template --news-template --jobs --on-new --on-failure --per-host --host-delay --data-url
  --link-url --base-url --example --charset
  --heading --site-heading --new-headline --old-headline --site-closing --closing --name"

# The options of a command, or of a verb of site, output and template.
_tarvo_options_of() {
  local sections="--heading --heading-file --site-heading --site-heading-file --new-headline
    --new-headline-file --old-headline --old-headline-file --site-closing --site-closing-file
    --closing --closing-file"
  local site_fields="--data-url --link-url --template --headline-template --headline-template-file
    --news-template --news-template-file --charset"
  case $1 in
    try) echo "--page --url --site --template --headline-template --headline-template-file
      --news-template --news-template-file --base-url --charset --save-page --explain --json" ;;
    suggest) echo "--page --url --site --example --charset --base-url --json" ;;
    dump) echo "--json" ;;
    write) echo "--settings --check" ;;
    export) echo "--sites --output-files --templates --opml --name --base-url" ;;
    run) echo "--mark-read --quiet --json --jobs --per-host --host-delay --no-conditional --force --ca-file
      --site --on-new --on-failure" ;;
    "site add") echo "$site_fields --always-download --ask-if-changed --example --dry-run" ;;
    "site repair") echo "--page --charset --yes" ;;
    "site set") echo "$site_fields --always-download --ask-if-changed --name" ;;
    status) echo "--failing --json --site" ;;
    "output add") echo "--file --style" ;;
    "output set") echo "--file --style --name" ;;
    "template add") echo "$sections" ;;
    "template set") echo "$sections --name" ;;
    "site list" | "output list" | "template list") echo "--json" ;;
  esac
}

# The word as the user means it: one leading quote dropped, backslash escapes undone.
_tarvo_dequote() {
  local word=$1
  case $word in
    \'*) word=${word#\'}; word=${word%\'} ;;
    \"*) word=${word#\"}; word=${word%\"} ;;
    *)
      local plain="" i
      for ((i = 0; i < ${#word}; i++)); do
        if [[ ${word:i:1} == \\ ]]; then ((i++)); fi
        plain+=${word:i:1}
      done
      word=$plain
      ;;
  esac
  printf '%s' "$word"
}

# Adds to COMPREPLY the names of the KIND (site, output, template) items that start
# with PREFIX, read from "tarvo [-C DIR] KIND list".
_tarvo_names() {
  local program=$1 dir=$2 kind=$3 prefix=$4
  local settings=tarvo.cfg
  [[ -n $dir ]] && settings=$dir/tarvo.cfg
  [[ -f $settings ]] || return 0
  local -a folder=()
  [[ -n $dir ]] && folder=(-C "$dir")
  # A name is a line of its own in double quotes; \" and \\ are its only escapes that
  # can be typed back (a name with a control byte in it is left out).
  local line name i ch
  while IFS= read -r line; do
    [[ $line == \"*\" && ${#line} -ge 2 ]] || continue
    line=${line:1:${#line}-2}
    name=""
    for ((i = 0; i < ${#line}; i++)); do
      ch=${line:i:1}
      if [[ $ch == \\ ]]; then
        ((i++))
        ch=${line:i:1}
        [[ $ch == \\ || $ch == \" ]] || continue 2
      fi
      name+=$ch
    done
    [[ $name == "$prefix"* ]] && COMPREPLY+=("$name")
  done < <(timeout 2 "$program" "${folder[@]}" "$kind" list 2>/dev/null </dev/null)
}

_tarvo() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

  # The program the line runs, when it is given as a path; else the one on PATH.
  local program=tarvo
  [[ ${COMP_WORDS[0]} == */* && -x ${COMP_WORDS[0]} ]] && program=${COMP_WORDS[0]}

  # Walk the words before the cursor: -C DIR, the command, its verb, its kind of item
  # for export, and how many plain words (NAME, FILE) were given.
  local dir="" command="" verb="" export_kind="" positionals=0 i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $command ]]; then
      case $word in
        -C) ((i++)); dir=$(_tarvo_dequote "${COMP_WORDS[i]}"); [[ $dir == "~/"* ]] && dir=$HOME/${dir#"~/"} ;;
        -*) ;;
        *) command=$word ;;
      esac
      continue
    fi
    case $word in
      --sites) export_kind=site ;;
      --output-files) export_kind=output ;;
      --templates) export_kind=template ;;
    esac
    if [[ $word == -* ]]; then
      [[ " "$_tarvo_file_options" "$_tarvo_value_options" --site --style " == *[[:space:]]"$word"[[:space:]]* ]] && ((i++))
    elif [[ -z $verb && ( $command == site || $command == output || $command == template || $command == options ) ]]; then
      verb=$word
    else
      ((positionals++))
    fi
  done

  local prefix
  prefix=$(_tarvo_dequote "$cur")

  if [[ -z $command ]]; then
    if [[ $prev == -C ]]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$prefix")
    elif [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "-C --version --help" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$_tarvo_commands" -- "$cur")
    fi
    return 0
  fi

  # The value of an option.
  case $prev in
    --site)
      compopt -o filenames 2>/dev/null
      _tarvo_names "$program" "$dir" site "$prefix"
      return 0 ;;
    --style)
      compopt -o filenames 2>/dev/null
      _tarvo_names "$program" "$dir" template "$prefix"
      return 0 ;;
    --name)
      # export --name picks items; set --name gives a new one.
      if [[ $command == export && -n $export_kind ]]; then
        compopt -o filenames 2>/dev/null
        _tarvo_names "$program" "$dir" "$export_kind" "$prefix"
      fi
      return 0 ;;
  esac
  if [[ " "$_tarvo_file_options" " == *[[:space:]]"$prev"[[:space:]]* ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$prefix")
    return 0
  fi
  [[ " "$_tarvo_value_options" " == *[[:space:]]"$prev"[[:space:]]* ]] && return 0

  if [[ $command == options ]]; then
    # The verb, then for get and set the option's name; a value is the user's own.
    if [[ -z $verb ]]; then
      mapfile -t COMPREPLY < <(compgen -W "get set" -- "$cur")
    elif ((positionals == 0)) && [[ $cur != -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$_tarvo_option_names" -- "$cur")
    fi
    return 0
  fi

  local key=$command
  if [[ $command == site || $command == output || $command == template ]]; then
    if [[ -z $verb ]]; then
      local verbs="add set remove list"
      [[ $command == site ]] && verbs+=" repair"
      mapfile -t COMPREPLY < <(compgen -W "$verbs" -- "$cur")
      return 0
    fi
    key="$command $verb"
  fi

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_tarvo_options_of "$key")" -- "$cur")
    return 0
  fi

  case $key in
    dump | import | export)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$prefix") ;;
    "site set" | "output set" | "template set" | "site repair")
      if ((positionals == 0)); then
        compopt -o filenames 2>/dev/null
        _tarvo_names "$program" "$dir" "$command" "$prefix"
      fi ;;
    "site remove" | "output remove" | "template remove")
      compopt -o filenames 2>/dev/null
      _tarvo_names "$program" "$dir" "$command" "$prefix" ;;
  esac
  return 0
}

complete -F _tarvo tarvo
