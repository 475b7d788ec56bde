# Precompiled headers: most of a translation unit's time goes on Qt's headers,
# the same few hundred of them in every file. Two prepared sets, one for code
# over QtCore alone and one for code that shows windows, are built once per
# build tree and reused by every target of the same kind.
option(SHELFWISE_PCH "Reuse precompiled Qt headers across targets" ON)

set(SHELFWISE_PCH_CORE
  <QAbstractItemModel>
  <QAbstractListModel>
  <QAbstractTableModel>
  <QBuffer>
  <QByteArray>
  <QCoreApplication>
  <QCryptographicHash>
  <QDataStream>
  <QDate>
  <QDateTime>
  <QDeadlineTimer>
  <QDir>
  <QDirIterator>
  <QElapsedTimer>
  <QEvent>
  <QFile>
  <QFileInfo>
  <QFutureWatcher>
  <QHash>
  <QIODevice>
  <QJsonArray>
  <QJsonDocument>
  <QJsonObject>
  <QLibraryInfo>
  <QList>
  <QLocale>
  <QLockFile>
  <QLoggingCategory>
  <QMap>
  <QMarginsF>
  <QMetaType>
  <QMutex>
  <QMutexLocker>
  <QObject>
  <QPair>
  <QPoint>
  <QPointer>
  <QProcess>
  <QQueue>
  <QRandomGenerator>
  <QRect>
  <QRectF>
  <QRegularExpression>
  <QSaveFile>
  <QSemaphore>
  <QSet>
  <QSettings>
  <QSignalBlocker>
  <QSizeF>
  <QSocketNotifier>
  <QStandardPaths>
  <QString>
  <QStringDecoder>
  <QStringEncoder>
  <QStringList>
  <QTemporaryDir>
  <QTemporaryFile>
  <QTextStream>
  <QThread>
  <QTime>
  <QTimer>
  <QTranslator>
  <QUrl>
  <QUuid>
  <QVariant>
  <QVariantList>
  <QVariantMap>
  <QXmlStreamAttributes>
  <QXmlStreamReader>
  <QXmlStreamWriter>
  <algorithm>
  <functional>
  <memory>
  <optional>
  <stdexcept>
  <string>
  <utility>
  <vector>)
set(SHELFWISE_PCH_WIDGETS
  <QAbstractButton>
  <QAbstractItemView>
  <QAction>
  <QApplication>
  <QBoxLayout>
  <QButtonGroup>
  <QCheckBox>
  <QClipboard>
  <QCloseEvent>
  <QColor>
  <QComboBox>
  <QDateTimeEdit>
  <QDesktopServices>
  <QDialog>
  <QDialogButtonBox>
  <QDoubleSpinBox>
  <QFileDialog>
  <QFont>
  <QFontDatabase>
  <QFontMetrics>
  <QFontMetricsF>
  <QFormLayout>
  <QFrame>
  <QGridLayout>
  <QGroupBox>
  <QGuiApplication>
  <QHBoxLayout>
  <QHeaderView>
  <QIcon>
  <QImage>
  <QKeyEvent>
  <QLabel>
  <QLineEdit>
  <QListView>
  <QMainWindow>
  <QMdiArea>
  <QMdiSubWindow>
  <QMenu>
  <QMenuBar>
  <QMessageBox>
  <QMouseEvent>
  <QPageLayout>
  <QPageSize>
  <QPaintEvent>
  <QPainter>
  <QPainterPath>
  <QPalette>
  <QPdfWriter>
  <QPixmap>
  <QPlainTextEdit>
  <QProgressBar>
  <QProgressDialog>
  <QPushButton>
  <QRadioButton>
  <QRegularExpressionValidator>
  <QScreen>
  <QScrollArea>
  <QScrollBar>
  <QSpinBox>
  <QSplitter>
  <QStackedWidget>
  <QStyle>
  <QStyleOptionComboBox>
  <QStyleOptionTitleBar>
  <QStylePainter>
  <QStyledItemDelegate>
  <QTabBar>
  <QTabWidget>
  <QTableView>
  <QTableWidget>
  <QTextBrowser>
  <QTextCursor>
  <QTextLayout>
  <QTextOption>
  <QToolButton>
  <QToolTip>
  <QVBoxLayout>
  <QWidget>)

# Whether a target links QTARGET, directly or through the libraries it links.
function(_shelfwise_links target qtarget out)
  get_property(memo GLOBAL PROPERTY _shelfwise_links_${qtarget}_${target} SET)
  if(memo)
    get_property(result GLOBAL PROPERTY _shelfwise_links_${qtarget}_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _shelfwise_links_${qtarget}_${target} FALSE)
  set(result FALSE)
  get_target_property(type ${target} TYPE)
  set(libs)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND libs ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND libs ${interface})
  endif()
  foreach(lib IN LISTS libs)
    if(lib STREQUAL qtarget)
      set(result TRUE)
      break()
    endif()
    if(TARGET ${lib})
      get_target_property(imported ${lib} IMPORTED)
      if(NOT imported)
        _shelfwise_links(${lib} ${qtarget} sub)
        if(sub)
          set(result TRUE)
          break()
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _shelfwise_links_${qtarget}_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_shelfwise_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _shelfwise_targets(${sub} more)
    list(APPEND here ${more})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()

# Called once, after every target is defined.
function(shelfwise_precompile_headers)
  if(NOT SHELFWISE_PCH)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/pch/stub.cpp)
  file(WRITE ${stub} "// the prepared headers are its only content\n")
  add_library(shelfwise_pch_core STATIC ${stub})
  target_link_libraries(shelfwise_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(shelfwise_pch_core PRIVATE ${SHELFWISE_PCH_CORE})
  add_library(shelfwise_pch_widgets STATIC ${stub})
  target_link_libraries(shelfwise_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(shelfwise_pch_widgets PRIVATE ${SHELFWISE_PCH_CORE} ${SHELFWISE_PCH_WIDGETS})
  set_target_properties(shelfwise_pch_core shelfwise_pch_widgets PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)

  _shelfwise_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^shelfwise_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(skip ${target} DISABLE_PRECOMPILE_HEADERS)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(skip OR own)
      continue()
    endif()
    # A program's moc output is mostly included by its own source, leaving
    # the file of the rest empty: loading the prepared headers would cost
    # it more than it has to compile.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND type STREQUAL "EXECUTABLE")
      get_target_property(bindir ${target} BINARY_DIR)
      set_source_files_properties(${bindir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    _shelfwise_links(${target} Qt6::Widgets widgets)
    if(widgets)
      target_precompile_headers(${target} REUSE_FROM shelfwise_pch_widgets)
      continue()
    endif()
    _shelfwise_links(${target} Qt6::Core core)
    if(core)
      target_precompile_headers(${target} REUSE_FROM shelfwise_pch_core)
    endif()
  endforeach()
endfunction()
