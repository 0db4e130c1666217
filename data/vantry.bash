# Bash completion for the vantry command: its subcommands, their options,
# and files or folders where a subcommand takes paths.
_vantry() {
  local cur prev words cword
  _init_completion || return

  local subcommands="open compare merge diff help"
  local subcommand="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      open | compare | merge | diff | help | _mergetool | _difftool)
        subcommand=${words[i]}
        break
        ;;
    esac
  done

  case $subcommand in
    "")
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help --version -h -V" -- "$cur")
      else
        # A first word that names no subcommand is a repository to open.
        mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$cur")
        _filedir -d
      fi
      ;;
    help)
      mapfile -t COMPREPLY < <(compgen -W "open compare merge diff" -- "$cur")
      ;;
    open)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help" -- "$cur")
      else
        _filedir -d
      fi
      ;;
    compare | merge)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help" -- "$cur")
      else
        _filedir
      fi
      ;;
    diff)
      case $prev in
        -r | --repo)
          _filedir -d
          return
          ;;
      esac
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--repo --help -r" -- "$cur")
      else
        _filedir
      fi
      ;;
    _mergetool | _difftool)
      case $prev in
        --base | --local | --remote | --merged)
          _filedir
          return
          ;;
      esac
      mapfile -t COMPREPLY < <(compgen -W "--base --local --remote --merged --help" -- "$cur")
      ;;
  esac
} &&
  complete -F _vantry vantry
