# bash completion for quorvel: its options, the values of --lang, --glsl-version, --form,
# --format, --literals and --plot-scale, and file names after -o, --plot, --certificate and
# --check.
_quorvel()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    -o | --output | --plot | --certificate | --check)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --lang)
        COMPREPLY=($(compgen -W 'c glsl rust' -- "$cur"))
        return
        ;;
    --form)
        COMPREPLY=($(compgen -W 'horner shifted chebyshev estrin' -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W 'code json' -- "$cur"))
        return
        ;;
    --result)
        COMPREPLY=($(compgen -W 'pair d' -- "$cur"))
        return
        ;;
    --literals)
        COMPREPLY=($(compgen -W 'decimal hex' -- "$cur"))
        return
        ;;
    --plot-scale)
        COMPREPLY=($(compgen -W 'linear log' -- "$cur"))
        return
        ;;
    --glsl-version)
        COMPREPLY=($(compgen -W '100 110 120 130 140 150 300es 310es 320es 330 400 410 420 430 440 450 460' -- "$cur"))
        return
        ;;
    -d | --degree | -r | --range | --name | --calc | --terms | --fix | --target | --formats | --fixed | --pieces)
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-d --degree -r --range -o --output -q --quiet --name --lang
            --glsl-version --float --double --long-double --half --progress --stats --calc --form
            --format --literals --plot --plot-scale --odd --even --terms --fix --rounded --fma
            --formats --double-double --result --fixed --target --certify --certificate --check --pieces
            --split --continuous -h --help -V -v --version' -- "$cur"))
    fi
}
complete -o filenames -F _quorvel quorvel
