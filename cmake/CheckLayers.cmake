# Fails the build when a source includes a header from a folder above its own.
# Run as: cmake -DROOT=<source dir> -DSTAMP=<file> -P CheckLayers.cmake
#
# Each rule is "folder=allowed prefixes" (separated by |): a file under the
# folder may include project headers only from those prefixes. The longest
# matching folder wins, so a sub-folder's rule refines its module's. The
# interface layer (platform/ui/) sits above every engine folder checked here
# and below the interface modules (themes/ up to app/); "platform/" admits the
# engine stand-ins only, so a header under platform/ui/ needs a prefix that
# names platform/ui/ or one of its folders.
set(base "platform/|Utilities/")
set(git "${base}|GitCore/git/")
set(diff "${git}|GitCore/diff/")
set(repository "${diff}|GitCore/repository/")
set(history "${repository}|GitCore/history/")
set(compare "${history}|Keel2Core/compare/")
set(merge "${compare}|Keel2Core/merge/")
set(tokens "${base}|tokens/")
# platform/ui/'s own folders, lowest first; its top holds Localized.*.
set(uiBase "platform/|platform/ui/Localized")
set(uiAppearance "${uiBase}|platform/ui/appearance/")
set(uiText "${uiAppearance}|platform/ui/text/")
set(uiModels "${uiText}|platform/ui/models/")
set(uiControls "${uiModels}|platform/ui/controls/")
set(uiOverlay "${uiControls}|platform/ui/overlay/")
set(uiDialogs "${uiOverlay}|platform/ui/dialogs/")
set(uiCommands "${uiDialogs}|platform/ui/commands/")
set(uiDocument "${uiCommands}|platform/ui/document/")
set(service "${history}|services/common/")
# The interface modules: each may use platform/ui/ and the engines below it.
set(ui "${history}|platform/ui/|${merge}|${tokens}|handoff/")
set(themes "${ui}|themes/")
set(utilitykit "${themes}|UtilityKit/")
set(difftext "${utilitykit}|GitKit/difftext/")
set(diffview "${difftext}|GitKit/diffview/")
set(document "${diffview}|GitKit/document/")
set(refs "${document}|GitKit/refs/")
# GitKit/historyview/'s own folders, lowest first: the avatars, the
# signatures (drawn with an avatar), the reference labels, the commit graph,
# the commit rows, the commit list, the changed-files list, the summary card
# (author, SHA and references), the commit inspector, then what compare and
# merge panes show of a side (a conflicted side's box with its commit card,
# the file-in-reference button with the commit in full).
set(hvAvatars "${refs}|GitKit/historyview/avatars/")
set(hvSignatures "${hvAvatars}|GitKit/historyview/signatures/")
set(hvReferences "${hvSignatures}|GitKit/historyview/references/")
set(hvGraph "${hvReferences}|GitKit/historyview/graph/")
set(hvRows "${hvGraph}|GitKit/historyview/rows/")
set(hvList "${hvRows}|GitKit/historyview/list/")
set(hvFileList "${hvList}|GitKit/historyview/filelist/")
set(hvCard "${hvFileList}|GitKit/historyview/card/")
set(hvInspector "${hvCard}|GitKit/historyview/inspector/")
set(hvSummary "${hvInspector}|GitKit/historyview/summary/")
set(historyview "${refs}|GitKit/historyview/")
set(search "${historyview}|GitKit/search/")
set(kitmodel "${search}|Keel2Kit/model/")
set(panes "${kitmodel}|Keel2Kit/panes/")
set(kitcompare "${panes}|Keel2Kit/compare/")
set(documents "${kitcompare}|Keel2Kit/documents/")
set(difftool "${documents}|Keel2Kit/difftool/")
set(window "${difftool}|Keel2Kit/window/")
set(app "${window}|app/")
# app/: the usage signals, the shelf, the document controller, then the
# comparison, the merge and the repository (peers that never include each
# other), the welcome window, the shell; main.cpp above them all.
set(appanalytics "${window}|app/analytics/")
set(appshelf "${appanalytics}|app/shelf/")
set(appdocuments "${appshelf}|app/documents/")
set(appwelcome "${appdocuments}|app/comparison/|app/merge/|app/repository/|app/welcome/")
set(appshell "${appwelcome}|app/shell/")

set(rules
  "platform/=platform/"
  "platform/ui/=${uiBase}"
  "platform/ui/appearance/=${uiAppearance}"
  "platform/ui/text/=${uiText}"
  "platform/ui/models/=${uiModels}"
  "platform/ui/controls/=${uiControls}"
  "platform/ui/overlay/=${uiOverlay}"
  "platform/ui/dialogs/=${uiDialogs}"
  "platform/ui/commands/=${uiCommands}"
  "platform/ui/document/=${uiDocument}"
  "Utilities/=${base}"
  "GitCore/git/=${git}"
  "GitCore/diff/=${diff}"
  "GitCore/repository/=${repository}"
  "GitCore/history/=${history}"
  "Keel2Core/compare/=${compare}"
  "Keel2Core/merge/=${merge}"
  "tokens/=${tokens}"
  "Highlighter/=${tokens}|Highlighter/"
  "services/common/=${service}"
  "services/commit-diff/=${service}|services/commit-diff/"
  "services/file-status/=${service}|services/file-status/"
  "services/local-changes/=${service}|services/local-changes/"
  "services/highlighting/=${tokens}|Highlighter/|services/highlighting/"
  "handoff/=platform/|handoff/"
  "cli/=platform/|handoff/|cli/"
  "themes/=${themes}"
  "UtilityKit/=${utilitykit}"
  "GitKit/=${search}"
  "GitKit/difftext/=${difftext}"
  "GitKit/diffview/=${diffview}"
  "GitKit/document/=${document}"
  "GitKit/refs/=${refs}"
  "GitKit/historyview/=${historyview}"
  "GitKit/historyview/avatars/=${hvAvatars}"
  "GitKit/historyview/signatures/=${hvSignatures}"
  "GitKit/historyview/references/=${hvReferences}"
  "GitKit/historyview/graph/=${hvGraph}"
  "GitKit/historyview/rows/=${hvRows}"
  "GitKit/historyview/list/=${hvList}"
  "GitKit/historyview/filelist/=${hvFileList}"
  "GitKit/historyview/card/=${hvCard}"
  "GitKit/historyview/inspector/=${hvInspector}"
  "GitKit/historyview/summary/=${hvSummary}"
  "GitKit/search/=${search}"
  "Keel2Kit/=${window}"
  "Keel2Kit/model/=${kitmodel}"
  "Keel2Kit/panes/=${panes}"
  "Keel2Kit/compare/=${kitcompare}"
  "Keel2Kit/documents/=${documents}"
  "Keel2Kit/difftool/=${difftool}"
  "Keel2Kit/window/=${window}"
  "app/=${app}"
  "app/analytics/=${appanalytics}"
  "app/shelf/=${appshelf}"
  "app/documents/=${appdocuments}"
  "app/comparison/=${appdocuments}|app/comparison/"
  "app/merge/=${appdocuments}|app/merge/"
  "app/repository/=${appdocuments}|app/repository/"
  "app/welcome/=${appwelcome}"
  "app/shell/=${appshell}"
)

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h ${ROOT}/Utilities/*.cpp ${ROOT}/Utilities/*.h
     ${ROOT}/GitCore/*.cpp ${ROOT}/GitCore/*.h ${ROOT}/Keel2Core/*.cpp ${ROOT}/Keel2Core/*.h
     ${ROOT}/tokens/*.cpp ${ROOT}/tokens/*.h ${ROOT}/Highlighter/*.cpp ${ROOT}/Highlighter/*.h
     ${ROOT}/services/*.cpp ${ROOT}/services/*.h ${ROOT}/handoff/*.cpp ${ROOT}/handoff/*.h
     ${ROOT}/cli/*.cpp ${ROOT}/cli/*.h ${ROOT}/themes/*.cpp ${ROOT}/themes/*.h ${ROOT}/UtilityKit/*.cpp
     ${ROOT}/UtilityKit/*.h ${ROOT}/GitKit/*.cpp ${ROOT}/GitKit/*.h ${ROOT}/Keel2Kit/*.cpp ${ROOT}/Keel2Kit/*.h
     ${ROOT}/app/*.cpp ${ROOT}/app/*.h)

set(violations "")
foreach(source IN LISTS sources)
  set(best "")
  set(allowed "")
  foreach(rule IN LISTS rules)
    string(FIND "${rule}" "=" eq)
    string(SUBSTRING "${rule}" 0 ${eq} folder)
    string(FIND "${source}" "${folder}" at)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" bestLength)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best "${folder}")
      math(EXPR from "${eq} + 1")
      string(SUBSTRING "${rule}" ${from} -1 allowed)
    endif()
  endforeach()
  string(REGEX MATCHALL "platform/ui/[^|]*" uiAllowed "${allowed}")
  list(JOIN uiAllowed "|" uiAllowed)
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()  # a moc file or a header beside the source
    endif()
    set(admitted "${allowed}")
    if(header MATCHES "^platform/ui/")
      set(admitted "${uiAllowed}")
    endif()
    if(admitted STREQUAL "" OR NOT header MATCHES "^(${admitted})")
      string(APPEND violations "  ${source} includes ${header}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the module order (see ARCHITECTURE.md, Modules):\n${violations}")
endif()
file(TOUCH ${STAMP})
