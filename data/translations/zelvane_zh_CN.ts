<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Zelvane</name>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>Layer </source>
        <translation>图层</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>Layer Set </source>
        <translation>图层组</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>copy</source>
        <translation>拷贝</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>Save the changed %1?</source>
        <translation>要保存已更改的%1吗?</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>brush set</source>
        <translation>画笔集</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>nib set</source>
        <translation>笔尖集</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>swatches</source>
        <translation>色板</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>swatch file</source>
        <translation>调色板文件</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>palette</source>
        <translation>调色板</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>gradient set</source>
        <translation>渐变集</translation>
    </message>
    <message>
        <extracomment>layer and set names, questions of the preset files</extracomment>
        <source>tone set</source>
        <translation>网点集</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>Failed to read the %s (err=%d)</source>
        <translation>无法读取%s (err=%d)</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>A bad %s block cannot be read (err=%d)</source>
        <translation>无法读取损坏的%s块 (err=%d)</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>Reading the %s failed; it was discarded (err=%d)</source>
        <translation>读取%s失败，已舍弃 (err=%d)</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>An error was found while reading the %s (err=%d)</source>
        <translation>读取%s时发现错误 (err=%d)</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>event record</source>
        <translation>事件记录</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>event record data</source>
        <translation>事件记录数据</translation>
    </message>
    <message>
        <extracomment>document files</extracomment>
        <source>file</source>
        <translation>文件</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>Reading the %s failed (err=%d)</source>
        <translation>读取%s失败 (err=%d)</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>Saving the %s failed (err=%d)</source>
        <translation>保存%s失败 (err=%d)</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>%d of the %s could not be read</source>
        <translation>无法读取 %d 个 %s</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>%lld of the %s could not be read</source>
        <translation>无法读取 %lld 个 %s</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>The swatch file could not be loaded</source>
        <translation>加载调色板文件失败</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>The swatch data&apos;s format is not accepted</source>
        <translation>不接受的调色板数据格式</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>The CMYK swatches cannot be turned into ordinary colours&#xd;Discard the CMYK swatches? (%d colours, %d of them CMYK)</source>
        <translation>无法将 CMYK 调色板转换成常规的颜色&#xd;您确定要放弃 CMYK 调色板吗? (%d色中%d色)</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>** Two colours **</source>
        <translation>** 2色固定 **</translation>
    </message>
    <message>
        <extracomment>preset files</extracomment>
        <source>(undefined)</source>
        <translation>(未定义)</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Pencil tool</source>
        <translation>铅笔工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Watercolour tool</source>
        <translation>透明水彩工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Blur tool</source>
        <translation>模糊工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Eraser tool</source>
        <translation>橡皮擦工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Airbrush tool</source>
        <translation>喷枪工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Fingertip tool</source>
        <translation>涂抹工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Burn tool</source>
        <translation>加深工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Dodge tool</source>
        <translation>减淡工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Spread tool</source>
        <translation>延展工具</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Effect</source>
        <translation>效果</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Colour mixing</source>
        <translation>混色</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Influence distance</source>
        <translation>影响距离</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Blur strength</source>
        <translation>模糊强度</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Exposure</source>
        <translation>曝光量</translation>
    </message>
    <message>
        <extracomment>brush tools and their effects</extracomment>
        <source>Change %s</source>
        <translation>更改%s</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Circle (screen)</source>
        <translation>圆(网)</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Circle (simple)</source>
        <translation>圆(简)</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Circle (Cos)</source>
        <translation>圆(Cos)</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Line</source>
        <translation>线</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Line (X)</source>
        <translation>线(X)</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Line (Y)</source>
        <translation>线(Y)</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Square</source>
        <translation>方形</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Cross</source>
        <translation>十字</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Block</source>
        <translation>方块</translation>
    </message>
    <message>
        <extracomment>tone patterns</extracomment>
        <source>Diamond</source>
        <translation>菱形</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Selection</source>
        <translation>选区</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Selection </source>
        <translation>选区</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Lightness</source>
        <translation>明度</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>&amp;Copy Selection</source>
        <translation>拷贝选区(&amp;C)</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>&amp;Add to Selection</source>
        <translation>添加到选区(&amp;A)</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>&amp;Remove from Selection</source>
        <translation>从选区减去(&amp;R)</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Int&amp;ersect with Selection</source>
        <translation>与选区交叉(&amp;E)</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>The selection is too complex</source>
        <translation>选定内容过于复杂</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Parallel lines</source>
        <translation>平行线</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Radiant lines</source>
        <translation>放射线</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Concentric circles</source>
        <translation>同心圆</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>One-point perspective</source>
        <translation>一点透视</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Two-point perspective</source>
        <translation>二点透视</translation>
    </message>
    <message>
        <extracomment>selections and rulers</extracomment>
        <source>Three-point perspective</source>
        <translation>三点透视</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Not enough memory to keep the history</source>
        <translation>内存不足，无法保存历史记录信息</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Undo failed&#xd;All history will be cleared</source>
        <translation>还原失败&#xd;将清理所有所有的历史记录</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Changing the resolution</source>
        <translation>正在更改分辨率</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Processing %s...</source>
        <translation>正在处理%s...</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Not enough memory to do this</source>
        <translation>内存不足，无法执行</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>An exception occurred; this could not be done</source>
        <translation>发生异常，无法执行</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Not enough memory to do this properly</source>
        <translation>内存不足，无法正常执行</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>The number of undo steps could not be changed</source>
        <translation>无法更改还原次数</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>A problem with the event recording&apos;s state was mended</source>
        <translation>已修正事件记录状态的问题</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>A problem with the recorded events was found</source>
        <translation>检测到录制事件的问题</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>The layers could not be merged: a layer could not be resized</source>
        <translation>由于更改图层大小失败，无法合并图层</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>The layers could not be moved</source>
        <translation>无法移动图层</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Wrong layer index</source>
        <translation>不正确的图层索引</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>The layer could not be set up</source>
        <translation>初始化图层失败</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>The layer could not be added</source>
        <translation>无法添加图层</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Locked</source>
        <translation>锁定</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Not enough memory to do %s</source>
        <translation>内存不足，无法执行%s</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>%s could not be done because of an unexpected exception</source>
        <translation>由于意外的异常，无法执行%s</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Rotate</source>
        <translation>旋转</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Crop tool</source>
        <translation>裁剪工具</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Not enough memory to do %s. Go on?</source>
        <translation>内存不足，无法执行%s，是否继续?</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>Undo</source>
        <translation>还原</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>* Saving the file first is advised *</source>
        <translation>* 建议您在执行之前保存文件 *</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>A fault from lack of memory</source>
        <translation>由于内存不足而发生故障</translation>
    </message>
    <message>
        <extracomment>document and layer commands</extracomment>
        <source>A serious fault in memory</source>
        <translation>内存中有严重故障</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Image size</source>
        <translation>图像大小</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Paint bucket</source>
        <translation>油漆桶</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Magic eraser</source>
        <translation>魔术橡皮擦</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Edit ruler</source>
        <translation>编辑标尺</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Start recording</source>
        <translation>开始录制</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>End recording</source>
        <translation>结束录制</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Canvas size</source>
        <translation>画布大小</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Crop image</source>
        <translation>裁剪图像</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Open stopped</source>
        <translation>以停止状态打开</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Locked event record</source>
        <translation>锁定的事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Save the changes to %1?</source>
        <translation>要保存对%1的更改吗?</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Show all layers</source>
        <translation>显示所有图层</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Something went wrong while recording events&#xd;The events after this are not recorded...</source>
        <translation>录制事件的过程中发生意外&#xd;将停止录制之后的事件...</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Saving the thumbnail...</source>
        <translation>正在保存缩略图...</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Saving the event record...</source>
        <translation>正在保存事件记录数据...</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Loading the event record...</source>
        <translation>正在加载事件记录数据...</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Playing the event file</source>
        <translation>开始回放事件记录文件</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because of an error</source>
        <translation>由于某些错误，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because of a file error</source>
        <translation>由于文件错误，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because a packet check failed</source>
        <translation>由于数据包检测错误，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because of the file&apos;s version</source>
        <translation>由于版本错误，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because the recording is locked</source>
        <translation>由于锁定错误，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because the file could not be read</source>
        <translation>由于文件读取错误，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The playback could not start because the recording is beyond the data limit</source>
        <translation>由于事件记录超过数据上限，无法开始回放事件记录</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>A packet of the event record is not correct</source>
        <translation>事件记录数据包不正确</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>Too few pictures for the playback (38, 40)</source>
        <translation>回放所需的图像对象不足 (38, 40)</translation>
    </message>
    <message>
        <extracomment>recordings and playback</extracomment>
        <source>The recording could not be continued&#xd;The events after this are not recorded...</source>
        <translation>无法切换到事件记录的补录模式&#xd;将无法录制之后的事件...</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>Playback result</source>
        <translation>回放结果</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>The recording has played to its end.</source>
        <translation>回放事件记录完毕</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>The playback was interrupted.</source>
        <translation>事件记录回放被中断</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>The playback stopped on an error.</source>
        <translation>发生错误，停止回放事件记录</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>Playing time</source>
        <translation>回放时间</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>Steps</source>
        <translation>步数</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>recording goes on</source>
        <translation>可补录</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>recording cannot go on</source>
        <translation>不可补录</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>h</source>
        <translation>小时</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>min</source>
        <translation>分</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>s</source>
        <translation>秒</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>%d steps</source>
        <translation>%d 步</translation>
    </message>
    <message>
        <extracomment>the playback result</extracomment>
        <source>&amp;Close</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save Workspace</source>
        <translation>保存工作区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Workspace name:</source>
        <translation>工作区名称:</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Delete Workspace</source>
        <translation>删除工作区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Workspace:</source>
        <translation>工作区:</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The file was not found.&#xd;    path = </source>
        <translation>找不到文件。&#xd;    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The file cannot be opened as an event record.
    path = </source>
        <translation>无法作为事件记录打开该文件。
    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;New...</source>
        <translation>新建(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New from C&amp;lipboard</source>
        <translation>从剪贴板新建(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New from Clipboard</source>
        <translation>从剪贴板新建</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Open...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Open &amp;Event File...</source>
        <translation>打开事件文件(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Open Event File</source>
        <translation>打开事件文件</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save &amp;As...</source>
        <translation>另存为(&amp;A)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save E&amp;vents As...</source>
        <translation>事件另存为(&amp;V)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save Events As</source>
        <translation>事件另存为</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Re&amp;vert</source>
        <translation>还原(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Revert</source>
        <translation>还原</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Import from &amp;Scanner...</source>
        <translation>从扫描仪导入(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Import from Scanner</source>
        <translation>从扫描仪导入</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save &amp;Layer As...</source>
        <translation>图层另存为(&amp;L)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save Layer As</source>
        <translation>图层另存为</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Printer Se&amp;tup...</source>
        <translation>打印机设置(&amp;T)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Printer Setup</source>
        <translation>打印机设置</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Print Pre&amp;view...</source>
        <translation>打印预览(&amp;V)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Print Preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Print...</source>
        <translation>打印(&amp;P)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save All Layers As...</source>
        <translation>所有图层另存为...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Save All Layers As</source>
        <translation>所有图层另存为</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Undo</source>
        <translation>还原(&amp;U)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Copy &amp;Merged</source>
        <translation>合并复制(&amp;M)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Copy Merged</source>
        <translation>合并复制</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Fill</source>
        <translation>填充(&amp;F)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fill with Drawing Colour</source>
        <translation>用绘画色填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Delete</source>
        <translation>删除(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Luminance to Transparency</source>
        <translation>亮度转换为透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clear Undo &amp;History</source>
        <translation>清除还原历史记录(&amp;H)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clear Undo History</source>
        <translation>清除还原历史记录</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stop &amp;Recording Events</source>
        <translation>停止录制事件(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stop Recording</source>
        <translation>停止录制</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Keyboard Shortcuts...</source>
        <translation>键盘快捷键(&amp;K)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Keyboard Shortcuts</source>
        <translation>键盘快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Preset &amp;Files...</source>
        <translation>预设文件(&amp;F)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Preset Files</source>
        <translation>预设文件</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Pr&amp;eferences...</source>
        <translation>首选项(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Preferences</source>
        <translation>首选项</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Canvas Si&amp;ze...</source>
        <translation>画布大小(&amp;Z)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Canvas Size</source>
        <translation>画布大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Crop to Selection</source>
        <translation>裁剪到选区(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Image &amp;Size...</source>
        <translation>图像大小(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Image Size</source>
        <translation>图像大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Canvas &amp;Colour...</source>
        <translation>画布颜色(&amp;C)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Canvas Colour</source>
        <translation>画布颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip &amp;Horizontal</source>
        <translation>水平翻转(&amp;H)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip Horizontal</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip &amp;Vertical</source>
        <translation>垂直翻转(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip Vertical</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate 90° Clockwise</source>
        <translation>顺时针旋转 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate 90° Counter-clockwise</source>
        <translation>逆时针旋转 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate 180°</source>
        <translation>旋转 180°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Invert Colours</source>
        <translation>反相(&amp;I)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Invert Colours</source>
        <translation>反相</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;New Layer...</source>
        <translation>新建图层(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New Layer</source>
        <translation>新建图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Duplicate Layer</source>
        <translation>复制图层(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Duplicate Layer</source>
        <translation>复制图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>De&amp;lete Layer</source>
        <translation>删除图层(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Delete Layer</source>
        <translation>删除图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Copy Selection to New Layer</source>
        <translation>通过拷贝选区新建图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer via Copy</source>
        <translation>通过拷贝的图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Cut Selection to New Layer</source>
        <translation>通过剪切选区新建图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer via Cut</source>
        <translation>通过剪切的图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Create &amp;Clipping Group</source>
        <translation>创建剪贴组(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Create Clipping Group</source>
        <translation>创建剪贴组</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Release Clipping Group</source>
        <translation>释放剪贴组</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Merge Clipping Group</source>
        <translation>合并剪贴组</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clear Transparency</source>
        <translation>清除透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fill Transparency</source>
        <translation>填充透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Invert Transparency</source>
        <translation>反转透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selection to Transparency</source>
        <translation>选区转换为透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Protect Transparency</source>
        <translation>保护透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Merge Down</source>
        <translation>向下合并(&amp;M)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Merge Down</source>
        <translation>向下合并</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Merge Visible Layers</source>
        <translation>合并可见图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fla&amp;tten Image</source>
        <translation>拼合图像(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flatten Image</source>
        <translation>拼合图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip Layer Horizontal</source>
        <translation>水平翻转图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip Layer Vertical</source>
        <translation>垂直翻转图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Layer 90° Clockwise</source>
        <translation>顺时针旋转图层 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Layer 90° Counter-clockwise</source>
        <translation>逆时针旋转图层 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Layer 180°</source>
        <translation>旋转图层 180°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Layer...</source>
        <translation>旋转图层...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Layer</source>
        <translation>旋转图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Scale Layer...</source>
        <translation>缩放图层...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Scale Layer</source>
        <translation>缩放图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Free Transform</source>
        <translation>自由变换(&amp;F)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show Current Layer Only</source>
        <translation>仅显示当前图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Hide Unselected Layers</source>
        <translation>隐藏未选中的图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show All Layers</source>
        <translation>显示所有图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Hide All Layers</source>
        <translation>隐藏所有图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Invert Layer Visibility</source>
        <translation>反转图层可见性</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Invert Visibility</source>
        <translation>反转可见性</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Crop Layer to Canvas</source>
        <translation>将图层裁剪到画布</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer &amp;Properties...</source>
        <translation>图层属性(&amp;P)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer Properties</source>
        <translation>图层属性</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New Layer &amp;Set</source>
        <translation>新建图层组(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New Layer Set</source>
        <translation>新建图层组</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Distort Layer</source>
        <translation>扭曲图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Add Mask: Reveal All</source>
        <translation>添加蒙版: 显示全部</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer Mask: Reveal All</source>
        <translation>图层蒙版: 显示全部</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Add Mask: Hide All</source>
        <translation>添加蒙版: 隐藏全部</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer Mask: Hide All</source>
        <translation>图层蒙版: 隐藏全部</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Add Mask: Reveal Selection</source>
        <translation>添加蒙版: 显示选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer Mask: Reveal Selection</source>
        <translation>图层蒙版: 显示选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Add Mask: Hide Selection</source>
        <translation>添加蒙版: 隐藏选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer Mask: Hide Selection</source>
        <translation>图层蒙版: 隐藏选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Delete Layer Mask</source>
        <translation>删除图层蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Apply Layer Mask</source>
        <translation>应用图层蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Disable Layer Mask</source>
        <translation>停用图层蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Enable Layer Mask</source>
        <translation>启用图层蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Rasterize</source>
        <translation>栅格化(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rasterise Layer</source>
        <translation>栅格化图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Lock Layer</source>
        <translation>锁定图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Select &amp;All</source>
        <translation>全选(&amp;A)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Deselect</source>
        <translation>取消选择(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Deselect</source>
        <translation>取消选择</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Invert Selection</source>
        <translation>反选(&amp;I)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Invert Selection</source>
        <translation>反选</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Colour &amp;Range...</source>
        <translation>颜色范围(&amp;R)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Colour Range</source>
        <translation>颜色范围</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Expand by 1 Pixel</source>
        <translation>扩展 1 像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Expand by One Pixel</source>
        <translation>扩展一个像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Contract by 1 Pixel</source>
        <translation>收缩 1 像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Contract by One Pixel</source>
        <translation>收缩一个像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Expand...</source>
        <translation>扩展(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Expand Selection</source>
        <translation>扩展选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Contract...</source>
        <translation>收缩(&amp;C)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Contract Selection</source>
        <translation>收缩选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Transform Selection</source>
        <translation>变换选区(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Transform Selection</source>
        <translation>变换选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New Selection Mask</source>
        <translation>新建选区蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New Selection</source>
        <translation>新建选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Mask from Layer Luminance</source>
        <translation>从图层亮度创建蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selection from Layer Density</source>
        <translation>从图层浓度创建选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Mask from Layer Transparency</source>
        <translation>从图层透明度创建蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selection from Layer Transparency</source>
        <translation>从图层透明度创建选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Duplicate Selection Mask</source>
        <translation>复制选区蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Duplicate Selection</source>
        <translation>复制选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Delete Selection Mask</source>
        <translation>删除选区蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Delete Selection</source>
        <translation>删除选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Crop Selection to Canvas</source>
        <translation>将选区裁剪到画布</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selection Mask Properties...</source>
        <translation>选区蒙版属性...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selection Properties</source>
        <translation>选区属性</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Repeat Filter</source>
        <translation>重复滤镜(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Last Filter</source>
        <translation>上次滤镜</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Levels...</source>
        <translation>色阶...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Levels</source>
        <translation>色阶</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tone Curve...</source>
        <translation>色调曲线...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Colour Balance</source>
        <translation>色彩平衡</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Brightness and Contrast...</source>
        <translation>亮度和对比度...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Brightness and Contrast</source>
        <translation>亮度和对比度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Hue, Saturation and Lightness...</source>
        <translation>色相、饱和度和明度...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Hue and Saturation</source>
        <translation>色相和饱和度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Greyscale</source>
        <translation>灰度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Desaturate</source>
        <translation>去色</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Negative</source>
        <translation>负片</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Invert</source>
        <translation>反相</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Solarize</source>
        <translation>曝光过度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Solarise</source>
        <translation>曝光过度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Monotone...</source>
        <translation>单色...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Threshold</source>
        <translation>阈值</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Posterize...</source>
        <translation>色调分离...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Posterise</source>
        <translation>色调分离</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Gradient Map...</source>
        <translation>渐变映射...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Gradient Map</source>
        <translation>渐变映射</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Blur More</source>
        <translation>进一步模糊</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Motion Blur...</source>
        <translation>动感模糊...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Motion Blur</source>
        <translation>动感模糊</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom Blur...</source>
        <translation>缩放模糊...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom Blur</source>
        <translation>缩放模糊</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Gaussian Blur...</source>
        <translation>高斯模糊...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Gaussian Blur</source>
        <translation>高斯模糊</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Sharpen</source>
        <translation>锐化</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Sharpen More</source>
        <translation>进一步锐化</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Unsharp Mask...</source>
        <translation>USM 锐化...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Custom Sharpen</source>
        <translation>自定义锐化</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clouds</source>
        <translation>云彩</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clouds in Colour</source>
        <translation>彩色云彩</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clouds 2</source>
        <translation>云彩 2</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rock Texture...</source>
        <translation>岩石纹理...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clouds and Rock</source>
        <translation>云彩和岩石</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Plasma...</source>
        <translation>等离子...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Plasma</source>
        <translation>等离子</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tiles...</source>
        <translation>拼贴...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Checkerboard</source>
        <translation>棋盘格</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Floor...</source>
        <translation>地板...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Floor Tiles</source>
        <translation>地板砖</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Lighting...</source>
        <translation>光照...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Lighting Effects</source>
        <translation>光照效果</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Twirl...</source>
        <translation>旋转扭曲...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Twirl</source>
        <translation>旋转扭曲</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Wave...</source>
        <translation>波浪...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Wave</source>
        <translation>波浪</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Polar Coordinates...</source>
        <translation>极坐标...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Polar Coordinates</source>
        <translation>极坐标</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Noise...</source>
        <translation>杂色...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Noise</source>
        <translation>杂色</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Diffuse...</source>
        <translation>扩散...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Diffuse</source>
        <translation>扩散</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Mosaic...</source>
        <translation>马赛克...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Mosaic</source>
        <translation>马赛克</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Median...</source>
        <translation>中间值...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Brightness Median</source>
        <translation>亮度中间值</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Emboss...</source>
        <translation>浮雕...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Emboss</source>
        <translation>浮雕</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Find Edges</source>
        <translation>查找边缘</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Halftone...</source>
        <translation>半调...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Colour Halftone</source>
        <translation>彩色半调</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Custom 5×5...</source>
        <translation>自定义 5×5...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Custom Filter</source>
        <translation>自定义滤镜</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Chromatic Aberration...</source>
        <translation>色差...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Chromatic Aberration</source>
        <translation>色差</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom &amp;In</source>
        <translation>放大(&amp;I)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom &amp;Out</source>
        <translation>缩小(&amp;O)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Actual Pixels</source>
        <translation>实际像素(&amp;A)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Actual Pixels</source>
        <translation>实际像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Fit to Window</source>
        <translation>适合窗口(&amp;F)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fit to Window</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Adjust &amp;Window Size</source>
        <translation>调整窗口大小(&amp;W)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Adjust Window Size</source>
        <translation>调整窗口大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reset &amp;Rotation</source>
        <translation>重置旋转(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reset View Angle</source>
        <translation>重置视图角度</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>View Rotated 90°</source>
        <translation>视图旋转 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate View 90° Clockwise</source>
        <translation>顺时针旋转视图 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>View Rotated 270°</source>
        <translation>视图旋转 270°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate View 90° Counter-clockwise</source>
        <translation>逆时针旋转视图 90°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>View Rotated 180°</source>
        <translation>视图旋转 180°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate View 180°</source>
        <translation>旋转视图 180°</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Mirror View</source>
        <translation>镜像视图(&amp;M)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Flip View Horizontal</source>
        <translation>水平翻转视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Transparency &amp;Pattern</source>
        <translation>透明图案(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show Transparent Areas</source>
        <translation>显示透明区域</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show &amp;Selection</source>
        <translation>显示选区(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show Selection Edges</source>
        <translation>显示选区边缘</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show &amp;Grid</source>
        <translation>显示网格(&amp;G)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show Grid</source>
        <translation>显示网格</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Smooth &amp;Display</source>
        <translation>平滑显示(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Smooth Display</source>
        <translation>平滑显示</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>S&amp;nap</source>
        <translation>吸附(&amp;N)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Snap</source>
        <translation>吸附</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Snap to Grid</source>
        <translation>吸附到网格</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Pause Playback</source>
        <translation>暂停回放(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Pause Playback</source>
        <translation>暂停回放</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Play One &amp;Step</source>
        <translation>单步回放(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Step Playback</source>
        <translation>单步回放</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Speed: Fastest</source>
        <translation>速度: 最快</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Play without Waiting</source>
        <translation>无等待回放</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Speed: Fast</source>
        <translation>速度: 快</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback Speed 1</source>
        <translation>回放速度 1</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Speed: Normal</source>
        <translation>速度: 正常</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback Speed 2</source>
        <translation>回放速度 2</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Speed: Slow</source>
        <translation>速度: 慢</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback Speed 3</source>
        <translation>回放速度 3</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Speed: Slower</source>
        <translation>速度: 较慢</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback Speed 4</source>
        <translation>回放速度 4</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Speed: Slowest</source>
        <translation>速度: 最慢</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback Speed 5</source>
        <translation>回放速度 5</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>S&amp;top Playback</source>
        <translation>停止回放(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stop Playback</source>
        <translation>停止回放</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Snap to Ruler</source>
        <translation>吸附到标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Snap to Rulers</source>
        <translation>吸附到标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate View Clockwise</source>
        <translation>顺时针旋转视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate View Counter-clockwise</source>
        <translation>逆时针旋转视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reset &amp;View</source>
        <translation>重置视图(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reset View</source>
        <translation>重置视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback &amp;Export Settings...</source>
        <translation>回放导出设置(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Export Settings</source>
        <translation>导出设置</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Cascade</source>
        <translation>层叠(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Cascade</source>
        <translation>层叠</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tile &amp;Horizontally</source>
        <translation>水平平铺(&amp;H)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tile Horizontally</source>
        <translation>水平平铺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tile &amp;Vertically</source>
        <translation>垂直平铺(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tile Vertically</source>
        <translation>垂直平铺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Arrange Icons</source>
        <translation>排列图标(&amp;A)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Arrange Icons</source>
        <translation>排列图标</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Minimize All</source>
        <translation>全部最小化(&amp;M)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Minimise All</source>
        <translation>全部最小化</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Tool Window</source>
        <translation>工具窗口(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Window</source>
        <translation>工具窗口</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool &amp;Options</source>
        <translation>工具选项(&amp;O)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Navigator</source>
        <translation>导航器(&amp;N)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Information</source>
        <translation>信息(&amp;I)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Events</source>
        <translation>事件(&amp;E)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Event Log</source>
        <translation>事件日志</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Colour</source>
        <translation>颜色(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Swatches</source>
        <translation>色板(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Brushes</source>
        <translation>画笔(&amp;B)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Brush List</source>
        <translation>画笔列表</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Layers</source>
        <translation>图层(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selection &amp;Masks</source>
        <translation>选区蒙版(&amp;M)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Selections</source>
        <translation>选区</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Lou&amp;pe</source>
        <translation>放大镜(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Reset Panel Positions</source>
        <translation>重置面板位置(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reset Panel Positions</source>
        <translation>重置面板位置</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>N&amp;ibs</source>
        <translation>笔尖(&amp;I)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Nib List</source>
        <translation>笔尖列表</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool &amp;Bar</source>
        <translation>工具栏(&amp;B)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Bar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Save Workspace...</source>
        <translation>保存工作区(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Delete Workspace...</source>
        <translation>删除工作区(&amp;D)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Rulers</source>
        <translation>标尺(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reference &amp;Picture</source>
        <translation>参考图像(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Material</source>
        <translation>参考图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Online Help</source>
        <translation>在线帮助</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zelvane &amp;Online...</source>
        <translation>Zelvane 在线(&amp;O)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Web Site</source>
        <translation>网站</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;About Zelvane</source>
        <translation>关于 Zelvane(&amp;A)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;Parallel Ruler</source>
        <translation>新建平行标尺(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Parallel Ruler</source>
        <translation>平行标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;Radiant Ruler</source>
        <translation>新建放射标尺(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Radial Ruler</source>
        <translation>放射标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;1-Point Perspective</source>
        <translation>新建一点透视(&amp;1)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>One-point Perspective</source>
        <translation>一点透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;2-Point Perspective</source>
        <translation>新建二点透视(&amp;2)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Two-point Perspective</source>
        <translation>二点透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;3-Point Perspective</source>
        <translation>新建三点透视(&amp;3)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Three-point Perspective</source>
        <translation>三点透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Duplicate Ruler</source>
        <translation>复制标尺(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>De&amp;lete Ruler</source>
        <translation>删除标尺(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Ruler &amp;Properties...</source>
        <translation>标尺属性(&amp;P)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Ruler Properties</source>
        <translation>标尺属性</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;Circle Ruler</source>
        <translation>新建同心圆标尺(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>This processor lacks the SSE2 instruction set; Zelvane cannot work correctly on it.</source>
        <translation>此处理器不支持 SSE2 指令集，Zelvane 无法在其上正常工作。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>On</source>
        <translation>开</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tablet %1</source>
        <translation>数位板 %1</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tablet coords</source>
        <translation>数位板坐标</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>System coords</source>
        <translation>系统坐标</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Memory in use</source>
        <translation>已用内存</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer memory</source>
        <translation>图层内存</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Undo memory</source>
        <translation>还原内存</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tablet 1</source>
        <translation>数位板 1</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tablet 2</source>
        <translation>数位板 2</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>System coordinates</source>
        <translation>系统坐标</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tablet coordinates (precise)</source>
        <translation>数位板坐标 (精确)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Memory</source>
        <translation>内存</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The record could not be saved.
    path = </source>
        <translation>无法保存记录。
    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The file could not be saved.
    path = </source>
        <translation>无法保存文件。
    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Saved: </source>
        <translation>已保存: </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Documents are saved as .zvi, .psd, .png, .jpg or .bmp files: </source>
        <translation>文档保存为 .zvi、.psd、.png、.jpg 或 .bmp 文件: </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Overwrite the file with the changes?
    path = </source>
        <translation>要用更改覆盖该文件吗?
    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>No printer was found. Please set a default printer.</source>
        <translation>找不到打印机。请设置默认打印机。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Choose an existing folder for the layer pictures.
    path = </source>
        <translation>请为图层图像选择一个已存在的文件夹。
    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Clear the whole undo history? It cannot be undone.</source>
        <translation>要清除全部还原历史记录吗? 此操作无法还原。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer &amp;Mask</source>
        <translation>图层蒙版(&amp;M)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Transparency</source>
        <translation>透明度(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>T&amp;ransform</source>
        <translation>变换(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Visibility</source>
        <translation>可见性(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Tone</source>
        <translation>色调(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Blur and Sharpen</source>
        <translation>模糊和锐化(&amp;B)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Render</source>
        <translation>渲染(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Distort</source>
        <translation>扭曲(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Snap &amp;To</source>
        <translation>吸附到(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Playback &amp;Speed</source>
        <translation>回放速度(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;New Ruler</source>
        <translation>新建标尺(&amp;N)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New &amp;Perspective</source>
        <translation>新建透视(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Recent Files</source>
        <translation>最近的文件(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Edit</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Image</source>
        <translation>图像(&amp;I)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Layer</source>
        <translation>图层(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Select</source>
        <translation>选择(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fil&amp;ter</source>
        <translation>滤镜(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Playback</source>
        <translation>回放(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Ruler</source>
        <translation>标尺(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Window</source>
        <translation>窗口(&amp;W)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Documents</source>
        <translation>文档(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Show as &amp;Tabs</source>
        <translation>以标签页显示(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Wor&amp;kspace</source>
        <translation>工作区(&amp;K)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Errors were found while reading the keyboard shortcuts. (err=%1)</source>
        <translation>读取键盘快捷键时发现错误。(err=%1)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>A new window cannot be created.</source>
        <translation>无法创建新窗口。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>the file does not exist</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>the file cannot be opened</source>
        <translation>无法打开文件</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>a kind of picture this program does not read</source>
        <translation>本程序不能读取此类图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>not enough memory for it</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>the picture is damaged, or no picture of its kind</source>
        <translation>图像已损坏，或不是该类图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The file cannot be opened.&#xd;    </source>
        <translation>无法打开文件。&#xd;    </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The picture cannot be read.&#xd;    </source>
        <translation>无法读取图像。&#xd;    </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The file cannot be opened as an event file.&#xd;    </source>
        <translation>无法作为事件文件打开该文件。&#xd;    </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Discard the changes to this document (%1) and open it again?</source>
        <translation>要放弃对此文档 (%1) 的更改并重新打开吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The file (%1) has an incompatible format.</source>
        <translation>文件 (%1) 的格式不兼容。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>The image file cannot be opened.&#xd;    path = </source>
        <translation>无法打开图像文件。&#xd;    路径 = </translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fill with Background Colour</source>
        <translation>用背景色填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Pencil</source>
        <translation>铅笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Eraser</source>
        <translation>橡皮擦</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Seed Eraser</source>
        <translation>种子橡皮擦</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Watercolour</source>
        <translation>水彩</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Airbrush</source>
        <translation>喷枪</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Smudge</source>
        <translation>涂抹</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Spread</source>
        <translation>延展</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Burn</source>
        <translation>加深</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Dodge</source>
        <translation>减淡</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rectangle Fill</source>
        <translation>矩形填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Ellipse Fill</source>
        <translation>椭圆填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Polygon Fill</source>
        <translation>多边形填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Lasso Fill</source>
        <translation>套索填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Bucket Fill</source>
        <translation>油漆桶填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rectangle Selection</source>
        <translation>矩形选择</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Ellipse Selection</source>
        <translation>椭圆选择</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Polygon Selection</source>
        <translation>多边形选择</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Lasso Selection</source>
        <translation>套索选择</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Magic Wand</source>
        <translation>魔棒</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Move Layer</source>
        <translation>移动图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Move Layer with Selection</source>
        <translation>连同选区移动图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Text Mask</source>
        <translation>文字蒙版</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Ruler Edit</source>
        <translation>编辑标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Crop Tool</source>
        <translation>裁剪工具</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Eyedropper</source>
        <translation>吸管</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Hand</source>
        <translation>抓手</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Swap Colours</source>
        <translation>交换颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Default Colours</source>
        <translation>默认颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Last Filter with Dialog</source>
        <translation>带对话框的上次滤镜</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Next Document</source>
        <translation>下一个文档</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Previous Document</source>
        <translation>上一个文档</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom View In</source>
        <translation>放大视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Zoom View Out</source>
        <translation>缩小视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Fill Canvas with Background Colour</source>
        <translation>用背景色填充画布</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 10%</source>
        <translation>工具不透明度 10%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 20%</source>
        <translation>工具不透明度 20%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 30%</source>
        <translation>工具不透明度 30%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 40%</source>
        <translation>工具不透明度 40%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 50%</source>
        <translation>工具不透明度 50%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 60%</source>
        <translation>工具不透明度 60%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 70%</source>
        <translation>工具不透明度 70%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 80%</source>
        <translation>工具不透明度 80%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 90%</source>
        <translation>工具不透明度 90%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool Opacity 100%</source>
        <translation>工具不透明度 100%</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Previous Brush</source>
        <translation>上一个画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Next Brush</source>
        <translation>下一个画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Brush Size Up</source>
        <translation>增大画笔大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Brush Size Down</source>
        <translation>减小画笔大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Minimum Brush Size Up</source>
        <translation>增大最小画笔大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Minimum Brush Size Down</source>
        <translation>减小最小画笔大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Nib Clockwise</source>
        <translation>顺时针旋转笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Rotate Nib Counter-clockwise</source>
        <translation>逆时针旋转笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Freehand</source>
        <translation>笔画: 手绘</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Straight Line</source>
        <translation>笔画: 直线</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Curve</source>
        <translation>笔画: 曲线</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Polyline</source>
        <translation>笔画: 折线</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Rectangle</source>
        <translation>笔画: 矩形</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Ellipse</source>
        <translation>笔画: 椭圆</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Stroke: Polygon</source>
        <translation>笔画: 多边形</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Move Layer Up</source>
        <translation>上移图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Move Layer Down</source>
        <translation>下移图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Select Previous Layer</source>
        <translation>选择上一个图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Select Next Layer</source>
        <translation>选择下一个图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>New Layer without Dialog</source>
        <translation>不用对话框新建图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Image</source>
        <translation>图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Layer</source>
        <translation>图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Filter</source>
        <translation>滤镜</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Ruler</source>
        <translation>标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Event</source>
        <translation>事件</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Figure Fill</source>
        <translation>图形填充</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Bucket</source>
        <translation>油漆桶</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>This key cannot be used as a shortcut.</source>
        <translation>此键不能用作快捷键。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&quot;%1&quot; is not a valid shortcut.
Tool shortcuts are limited to the letters A to Z.</source>
        <translation>“%1”不是有效的快捷键。
工具快捷键仅限于字母 A 到 Z。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&quot;%1&quot; is already in use.

Used by:
%2</source>
        <translation>“%1”已被使用。

使用者:
%2</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>This shortcut cannot be changed.</source>
        <translation>此快捷键不能更改。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&quot;%1&quot; is already used for this command.</source>
        <translation>“%1”已用于此命令。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Shift with the letters A to Z is used for switching tools.</source>
        <translation>Shift 加字母 A 到 Z 用于切换工具。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reading the keyboard shortcuts failed.</source>
        <translation>读取键盘快捷键失败。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Errors were found while reading the keyboard shortcuts.</source>
        <translation>读取键盘快捷键时发现错误。</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Saving the keyboard shortcuts failed. (err=%1)</source>
        <translation>保存键盘快捷键失败。(err=%1)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Smooth display %1</source>
        <translation>平滑显示%1</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>on</source>
        <translation>开</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>off</source>
        <translation>关</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Duplicate Layer Set</source>
        <translation>复制图层组(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>De&amp;lete Layer Set</source>
        <translation>删除图层组(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Release &amp;Clipping Mask</source>
        <translation>释放剪贴蒙版(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Create &amp;Clipping Mask</source>
        <translation>创建剪贴蒙版(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Merge &amp;Down</source>
        <translation>向下合并(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Merge Layer &amp;Set</source>
        <translation>合并图层组(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Scroll the view</source>
        <translation>滚动视图</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Rotate the view</source>
        <translation>旋转视图</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Brush size</source>
        <translation>画笔大小</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Move the layer</source>
        <translation>移动图层</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Rectangle fill</source>
        <translation>矩形填充</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Lasso fill</source>
        <translation>套索填充</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Bucket fill</source>
        <translation>油漆桶填充</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Rectangle selection</source>
        <translation>矩形选择</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Lasso selection</source>
        <translation>套索选择</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Magic wand</source>
        <translation>魔棒</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Panels</source>
        <translation>面板</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Cursor and grid</source>
        <translation>光标和网格</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Canvas</source>
        <translation>画布</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Presets</source>
        <translation>预设</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Middle button:</source>
        <translation>中键(&amp;M):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Undo steps:</source>
        <translation>还原步数(&amp;U):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Right button picks a colour</source>
        <translation>右键拾取颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Show the on-canvas hand control</source>
        <translation>显示画布上的抓手控件</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Shift with a tool key switches within the tool group</source>
        <translation>Shift 加工具键在工具组内切换</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Older shortcut scheme</source>
        <translation>旧版快捷键方案</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Save tool settings automatically</source>
        <translation>自动保存工具设置</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Automatic freehand</source>
        <translation>自动手绘</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Swap colour cells</source>
        <translation>交换颜色格</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Double click with the hand resets the rotation</source>
        <translation>用抓手双击重置旋转</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Double click with the zoom resets the view</source>
        <translation>用缩放工具双击重置视图</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Temporary tools while a tool key is held</source>
        <translation>按住工具键时临时切换工具</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Hold time (ms):</source>
        <translation>按住时间 (毫秒):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vertical pop-up sliders</source>
        <translation>垂直弹出滑块</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Older option panel</source>
        <translation>旧版选项面板</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Painting cursor</source>
        <translation>绘画光标</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Precise</source>
        <translation>精确</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Brush outline</source>
        <translation>画笔轮廓</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Outline centre</source>
        <translation>轮廓中心</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Other cursor</source>
        <translation>其他光标</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Grid</source>
        <translation>网格</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Width:</source>
        <translation>宽度:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Height:</source>
        <translation>高度:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Colour:</source>
        <translation>颜色:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Opacity %:</source>
        <translation>不透明度 %:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Scroll bars</source>
        <translation>滚动条</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Full path in the caption</source>
        <translation>标题中显示完整路径</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Scroll automatically while dragging</source>
        <translation>拖动时自动滚动</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Fine view values</source>
        <translation>精细的视图数值</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Fit the view after a size change</source>
        <translation>大小更改后适合视图</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Only while a recording plays</source>
        <translation>仅在回放记录时</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Only by zooming out</source>
        <translation>仅在缩小时</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>No smoothing during playback</source>
        <translation>回放时不平滑</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Touch gestures</source>
        <translation>触摸手势</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Ask before saving</source>
        <translation>保存前询问</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Separate folders for pictures and documents</source>
        <translation>图像和文档使用不同的文件夹</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Start in the document&apos;s folder</source>
        <translation>从文档所在文件夹开始</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Date as the name of a new document</source>
        <translation>用日期作为新文档的名称</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>At exit:</source>
        <translation>退出时:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Ask</source>
        <translation>询问</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Use the files used last</source>
        <translation>使用上次使用的文件</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Brushes:</source>
        <translation>画笔:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Nibs:</source>
        <translation>笔尖:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Swatches:</source>
        <translation>色板:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Gradients:</source>
        <translation>渐变:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Tones:</source>
        <translation>网点:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Defaults</source>
        <translation>默认值(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Shortcut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Add Shortcut</source>
        <translation>添加快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Delete Shortcut</source>
        <translation>删除快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Confirm and Remove Conflict</source>
        <translation>确认并解除冲突</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Defaults</source>
        <translation>默认值</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Import...</source>
        <translation>导入...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Export...</source>
        <translation>导出...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Restore the default keyboard shortcuts?</source>
        <translation>要恢复默认键盘快捷键吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Export Shortcuts</source>
        <translation>导出快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Shortcut files (*.zsl)</source>
        <translation>快捷键文件 (*.zsl)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Import Shortcuts</source>
        <translation>导入快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Brushes</source>
        <translation>画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Nibs</source>
        <translation>笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Gradients</source>
        <translation>渐变</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Tones</source>
        <translation>网点</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Preset files</source>
        <translation>预设文件</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Duplicate</source>
        <translation>复制</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Append...</source>
        <translation>追加...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>dot</source>
        <translation>点</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>inch</source>
        <translation>英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Fit to page</source>
        <translation>适合页面</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Left:</source>
        <translation>左:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Top:</source>
        <translation>上:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Center</source>
        <translation>居中</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Scale:</source>
        <translation>缩放:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>percent</source>
        <translation>百分比</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>logical percent</source>
        <translation>逻辑百分比</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Across:</source>
        <translation>横向:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Down:</source>
        <translation>纵向:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Printer</source>
        <translation>打印机</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Setup...</source>
        <translation>设置...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>%1 pixel/inch</source>
        <translation>%1 像素/英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Monochrome</source>
        <translation>单色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Landscape</source>
        <translation>横向</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Portrait</source>
        <translation>纵向</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Width:</source>
        <translation>宽度(&amp;W):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Height:</source>
        <translation>高度(&amp;H):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>pixel</source>
        <translation>像素</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>W&amp;idth:</source>
        <translation>宽度(&amp;I):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>H&amp;eight:</source>
        <translation>高度(&amp;E):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>cm</source>
        <translation>厘米</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>mm</source>
        <translation>毫米</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Current size: %1 %2 %3 pixel</source>
        <translation>当前大小: %1 %2 %3 像素</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Pixel size: %1 %2 %3</source>
        <translation>像素大小: %1 %2 %3</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Relative</source>
        <translation>相对(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Anchor:</source>
        <translation>定位:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Resolution:</source>
        <translation>分辨率(&amp;R):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>pixel/inch</source>
        <translation>像素/英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Keep aspect ratio</source>
        <translation>保持宽高比(&amp;K)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Playback Export</source>
        <translation>回放导出</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Serial PNG images</source>
        <translation>连续 PNG 图像(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Animated &amp;GIF</source>
        <translation>GIF 动画(&amp;G)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Folder:</source>
        <translation>文件夹(&amp;F):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Animation</source>
        <translation>动画</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Length:</source>
        <translation>长度:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Frame rate:</source>
        <translation>帧率:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>frames/s</source>
        <translation>帧/秒</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Size:</source>
        <translation>大小:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Loop</source>
        <translation>循环(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Show this when a recording is &amp;opened</source>
        <translation>打开事件记录时显示此对话框(&amp;O)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Largest Size</source>
        <translation>最大尺寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Keep</source>
        <translation>保持(&amp;K)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>lines</source>
        <translation>行</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Shrink Selection</source>
        <translation>收缩选区</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Width</source>
        <translation>宽度(&amp;W)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Save Layers as Pictures</source>
        <translation>将图层保存为图像</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>File &amp;name:</source>
        <translation>文件名(&amp;N):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Only &amp;visible layers</source>
        <translation>仅可见图层(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Name:</source>
        <translation>名称(&amp;N):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>A workspace keeps</source>
        <translation>工作区保存</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Panel positions</source>
        <translation>面板位置</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Keyboard shortcuts</source>
        <translation>键盘快捷键</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Postcard</source>
        <translation>明信片</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>US Letter</source>
        <translation>美国信纸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>US Legal</source>
        <translation>美国法律文书纸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 5 in</source>
        <translation>照片 5 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 6 in</source>
        <translation>照片 6 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 7 in</source>
        <translation>照片 7 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 8 in</source>
        <translation>照片 8 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 10 in</source>
        <translation>照片 10 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 12 in</source>
        <translation>照片 12 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Photo 14 in</source>
        <translation>照片 14 英寸</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>New Document</source>
        <translation>新建文档</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Size:</source>
        <translation>大小(&amp;S):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Background</source>
        <translation>背景</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Transparent</source>
        <translation>透明</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Image size: %1 %2 %3 pixels</source>
        <translation>图像大小: %1 %2 %3 像素</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Grey</source>
        <translation>灰色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Orange</source>
        <translation>橙色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Violet</source>
        <translation>紫色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Blend mode:</source>
        <translation>混合模式(&amp;B):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Opacity:</source>
        <translation>不透明度(&amp;O):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Fill:</source>
        <translation>填充(&amp;F):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Transparent</source>
        <translation>透明(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>neutral colour</source>
        <translation>中性色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Colour:</source>
        <translation>颜色(&amp;C):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Lock position</source>
        <translation>锁定位置(&amp;L)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Position and size</source>
        <translation>位置和大小</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;X:</source>
        <translation>&amp;X:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Y:</source>
        <translation>&amp;Y:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>C&amp;ut to the canvas</source>
        <translation>裁剪到画布(&amp;U)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Tone pattern</source>
        <translation>网点图案(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Edit...</source>
        <translation>编辑(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>%1 Properties</source>
        <translation>%1属性</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>JPEG Options</source>
        <translation>JPEG 选项</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Quality:</source>
        <translation>品质(&amp;Q):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Highest</source>
        <translation>最高</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Smoothing:</source>
        <translation>平滑(&amp;S):</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Greyscale</source>
        <translation>灰度(&amp;G)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Progressive</source>
        <translation>渐进式(&amp;P)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>PNG Options</source>
        <translation>PNG 选项</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Transparent PNG (32-bit)</source>
        <translation>透明 PNG (32 位)(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>&amp;Opaque PNG (24-bit)</source>
        <translation>不透明 PNG (24 位)(&amp;O)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Angle between lines</source>
        <translation>线间角度</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Eye level</source>
        <translation>视平线</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vanishing point 1</source>
        <translation>消失点 1</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vanishing point 2</source>
        <translation>消失点 2</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vanishing point 3</source>
        <translation>消失点 3</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Floor</source>
        <translation>地面</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Wall 1</source>
        <translation>墙面 1</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Wall 2</source>
        <translation>墙面 2</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Rename Ruler</source>
        <translation>重命名标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Ruler &amp;name</source>
        <translation>标尺名称(&amp;N)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Bold</source>
        <translation>粗体</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vertical writing</source>
        <translation>竖排</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Align left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Align centre</source>
        <translation>居中对齐</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Align right</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Western</source>
        <translation>西欧</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Symbol</source>
        <translation>符号</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Japanese</source>
        <translation>日文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Korean</source>
        <translation>韩文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Korean (Johab)</source>
        <translation>韩文 (Johab)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Simplified Chinese</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Traditional Chinese</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Greek</source>
        <translation>希腊文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Turkish</source>
        <translation>土耳其文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vietnamese</source>
        <translation>越南文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Hebrew</source>
        <translation>希伯来文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Arabic</source>
        <translation>阿拉伯文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Baltic</source>
        <translation>波罗的海文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Cyrillic</source>
        <translation>西里尔文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Thai</source>
        <translation>泰文</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Central European</source>
        <translation>中欧</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Leading</source>
        <translation>行距</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Updated:</source>
        <translation>更新时间:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Simple settings</source>
        <translation>简单设置</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Detailed settings</source>
        <translation>详细设置</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Horizontal</source>
        <translation>水平</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Vertical</source>
        <translation>垂直</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Rock</source>
        <translation>岩石</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Opacity %</source>
        <translation>不透明度 %</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Ceiling</source>
        <translation>天花板</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Fixed tile size</source>
        <translation>固定拼贴大小</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Blend mode</source>
        <translation>混合模式</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Squares</source>
        <translation>正方形</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Triangles</source>
        <translation>三角形</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Third colour</source>
        <translation>第三种颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Contrast %</source>
        <translation>对比度 %</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Softness</source>
        <translation>柔和度</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>New seed</source>
        <translation>新种子</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Synchronised</source>
        <translation>同步</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Current layer</source>
        <translation>当前图层</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Visible image</source>
        <translation>可见图像</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Point light</source>
        <translation>点光源</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Warm light</source>
        <translation>暖光</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Spot light</source>
        <translation>聚光灯</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Heading</source>
        <translation>方位</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Pitch</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Ceiling texture</source>
        <translation>天花板纹理</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Floor texture</source>
        <translation>地面纹理</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Browse...</source>
        <translation>浏览...</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Texture</source>
        <translation>纹理</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Images (*.png *.jpg *.jpeg *.bmp *.gif)</source>
        <translation>图像 (*.png *.jpg *.jpeg *.bmp *.gif)</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>The image file cannot be opened.
</source>
        <translation>无法打开图像文件。
</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Gradient map</source>
        <translation>渐变映射</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Reverse</source>
        <translation>反向</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Text only</source>
        <translation>仅文本</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Custom filter</source>
        <translation>自定义滤镜</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Offset</source>
        <translation>位移</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>There is no valid selection.</source>
        <translation>没有有效的选区。</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Subtract</source>
        <translation>减去</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Preview:</source>
        <translation>预览:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Grey levels</source>
        <translation>灰度</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Over white</source>
        <translation>白底</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Over black</source>
        <translation>黑底</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Mode:</source>
        <translation>模式:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>Range:</source>
        <translation>范围:</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>No more %1 can be added.</source>
        <translation>无法再添加更多%1。</translation>
    </message>
    <message>
        <extracomment>the desktop: dialogs</extracomment>
        <source>colours</source>
        <translation>颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Paint with the gradient</source>
        <translation>用渐变绘画</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Paint through the screen tone</source>
        <translation>透过网点绘画</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Gradient</source>
        <translation>渐变</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Screen tone</source>
        <translation>网点</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Repeat without end</source>
        <translation>无限重复</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Linear</source>
        <translation>线性</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Radial</source>
        <translation>径向</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Circular</source>
        <translation>圆形</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>There and back</source>
        <translation>往返</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Own settings</source>
        <translation>自有设置</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Small</source>
        <translation>小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Middle</source>
        <translation>中</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Large</source>
        <translation>大</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Apply the free transform?</source>
        <translation>要应用自由变换吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Navigator</source>
        <translation>导航器</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Colour</source>
        <translation>颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Swatches</source>
        <translation>色板</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Brush Set</source>
        <translation>画笔集</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Nib Set</source>
        <translation>笔尖集</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Layers</source>
        <translation>图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Rulers</source>
        <translation>标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Event Record</source>
        <translation>事件记录</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Loupe</source>
        <translation>放大镜</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Reference Picture</source>
        <translation>参考图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Centre Lines</source>
        <translation>中心线</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Keep Position While Painting</source>
        <translation>绘画时保持位置</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Free Transform</source>
        <translation>自由变换</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Open Reference Picture</source>
        <translation>打开参考图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pictures (*.png *.jpg *.jpeg *.bmp);;All files (*)</source>
        <translation>图像 (*.png *.jpg *.jpeg *.bmp);;所有文件 (*)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New Parallel Ruler</source>
        <translation>新建平行标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New Radiant Ruler</source>
        <translation>新建放射标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New Circle Ruler</source>
        <translation>新建同心圆标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New 1-Point Perspective</source>
        <translation>新建一点透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New 2-Point Perspective</source>
        <translation>新建二点透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New 3-Point Perspective</source>
        <translation>新建三点透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Duplicate Ruler</source>
        <translation>复制标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Delete Ruler</source>
        <translation>删除标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Ruler Properties...</source>
        <translation>标尺属性...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Icons</source>
        <translation>图标</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>List</source>
        <translation>列表</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Density distribution</source>
        <translation>浓度分布</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Datum</source>
        <translation>基准</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Scale</source>
        <translation>缩放</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Equal width and height</source>
        <translation>宽高相等</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Rotation</source>
        <translation>旋转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>the element %1 is missing</source>
        <translation>缺少元素 %1</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>the value &quot;%1&quot; of %2 is not valid</source>
        <translation>%2 的值“%1”无效</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The file is not a workspace (its root element is %1).</source>
        <translation>该文件不是工作区 (其根元素为 %1)。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The workspace file is not well-formed XML (line %1: %2).</source>
        <translation>工作区文件不是格式正确的 XML (第 %1 行: %2)。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The workspace file holds no XML document.</source>
        <translation>工作区文件中没有 XML 文档。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The workspace was not loaded: %1.</source>
        <translation>未载入工作区: %1。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The name contains characters that cannot be used.</source>
        <translation>名称中含有不能使用的字符。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The workspace folder %1 cannot be made.</source>
        <translation>无法创建工作区文件夹 %1。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The workspace file %1 cannot be written: %2.</source>
        <translation>无法写入工作区文件 %1: %2。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>No more workspaces can be registered. Delete an existing workspace first.</source>
        <translation>无法再注册更多工作区。请先删除一个现有的工作区。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>A workspace named &quot;%1&quot; exists. Overwrite it?</source>
        <translation>已存在名为“%1”的工作区。要覆盖吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The name contains characters that cannot be used. Enter another name.</source>
        <translation>名称中含有不能使用的字符。请输入其他名称。</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Min Size</source>
        <translation>最小大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Density</source>
        <translation>浓度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Mixing</source>
        <translation>混色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Reach</source>
        <translation>延伸</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Spacing</source>
        <translation>间距</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Strength</source>
        <translation>强度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Gamma</source>
        <translation>伽马</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Density by pressure</source>
        <translation>压力影响浓度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Size by pressure</source>
        <translation>压力影响大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Flatness</source>
        <translation>扁平度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Smoothing</source>
        <translation>平滑</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Anti-alias</source>
        <translation>抗锯齿</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Free hand</source>
        <translation>手绘</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Curve</source>
        <translation>曲线</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Polyline</source>
        <translation>折线</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Rectangle</source>
        <translation>矩形</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Ellipse</source>
        <translation>椭圆</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Polygon</source>
        <translation>多边形</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Save the brush</source>
        <translation>保存画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Brush</source>
        <translation>画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Drawing Method</source>
        <translation>绘制方式</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Stroke</source>
        <translation>笔画</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pressure</source>
        <translation>压力</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Density Distribution</source>
        <translation>浓度分布</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Playback</source>
        <translation>回放</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Step</source>
        <translation>单步</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>No wait</source>
        <translation>无等待</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 1</source>
        <translation>等待 1</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 2</source>
        <translation>等待 2</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 3</source>
        <translation>等待 3</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 4</source>
        <translation>等待 4</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 5</source>
        <translation>等待 5</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 6</source>
        <translation>等待 6</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 7</source>
        <translation>等待 7</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 8</source>
        <translation>等待 8</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Wait 9</source>
        <translation>等待 9</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Perspective</source>
        <translation>透视</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Keep the aspect ratio</source>
        <translation>保持宽高比</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Flip H</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Flip V</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Diameter 1</source>
        <translation>直径 1</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Diameter 2</source>
        <translation>直径 2</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Keep the eye level&apos;s height</source>
        <translation>保持视平线高度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Snapping</source>
        <translation>吸附</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>One direction</source>
        <translation>一个方向</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Two directions</source>
        <translation>两个方向</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Three directions</source>
        <translation>三个方向</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New Ruler</source>
        <translation>新建标尺</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Name</source>
        <translation>名称(&amp;N)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Type</source>
        <translation>类型(&amp;T)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Opacity</source>
        <translation>不透明度(&amp;O)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Max radius</source>
        <translation>最大半径</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Min size</source>
        <translation>最小大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Extension</source>
        <translation>扩展</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Blur</source>
        <translation>模糊</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>compatible with the third engine</source>
        <translation>与第三代引擎兼容</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>compatible with the fourth engine</source>
        <translation>与第四代引擎兼容</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Flatness %1 %</source>
        <translation>扁平度 %1 %</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Raise %1 %</source>
        <translation>抬高 %1 %</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Fixed aspect ratio</source>
        <translation>固定宽高比</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>From the centre</source>
        <translation>从中心</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Colour range</source>
        <translation>颜色范围</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Sample the visible image</source>
        <translation>从可见图像取样</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Place</source>
        <translation>放置</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Move the layer under the click</source>
        <translation>移动单击处的图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Move the clicked layer</source>
        <translation>移动单击处的图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Move the layer with %1</source>
        <translation>按住 %1 移动图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Holding %1 switches to the layer move</source>
        <translation>按住 %1 切换到移动图层</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Repeat</source>
        <translation>重复</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Endless</source>
        <translation>无限</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Keep own settings</source>
        <translation>保持自有设置</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Controller size</source>
        <translation>控制器大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Double-click: actual pixels</source>
        <translation>双击：实际像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pick colours while dragging</source>
        <translation>拖动时拾取颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Counter-rotate</source>
        <translation>反向旋转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>No limit</source>
        <translation>无限制</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Custom...</source>
        <translation>自定义...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Actual pixels</source>
        <translation>实际像素</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Fit</source>
        <translation>适合</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Reset rotation</source>
        <translation>重置旋转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Flip horizontally</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Open...</source>
        <translation>打开...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Recent Pictures</source>
        <translation>最近的图像</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Clear</source>
        <translation>清除(&amp;C)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Number of Lines...</source>
        <translation>行数(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Double-click opens the editor</source>
        <translation>双击打开编辑器</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;New Brush...</source>
        <translation>新建画笔(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Duplicate Brush</source>
        <translation>复制画笔(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Remove Brush...</source>
        <translation>删除画笔(&amp;R)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Edit Brush...</source>
        <translation>编辑画笔(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Small Icons</source>
        <translation>小图标</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Medium Icons</source>
        <translation>中图标</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Large Icons</source>
        <translation>大图标</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Small List</source>
        <translation>小列表</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Medium List</source>
        <translation>中列表</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Large List</source>
        <translation>大列表</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Show All Brushes</source>
        <translation>显示所有画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Re&amp;vert Brush Set...</source>
        <translation>还原画笔集(&amp;V)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Append Brush Set...</source>
        <translation>追加画笔集(&amp;A)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Save Brush Set As...</source>
        <translation>画笔集另存为(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Open Brush Set...</source>
        <translation>打开画笔集(&amp;O)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;New Nib...</source>
        <translation>新建笔尖(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Duplicate Nib</source>
        <translation>复制笔尖(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Remove Nib...</source>
        <translation>删除笔尖(&amp;R)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Edit Nib...</source>
        <translation>编辑笔尖(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Re&amp;vert Nib Set...</source>
        <translation>还原笔尖集(&amp;V)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Append Nib Set...</source>
        <translation>追加笔尖集(&amp;A)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Save Nib Set As...</source>
        <translation>笔尖集另存为(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Open Nib Set...</source>
        <translation>打开笔尖集(&amp;O)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;New Colour...</source>
        <translation>新建颜色(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Re&amp;vert Swatch Set...</source>
        <translation>还原色板集(&amp;V)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Append Swatch Set...</source>
        <translation>追加色板集(&amp;A)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Save Swatch Set As...</source>
        <translation>色板集另存为(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Open Swatch Set...</source>
        <translation>打开色板集(&amp;O)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Gradient Set</source>
        <translation>渐变集</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;New %1...</source>
        <translation>新建%1(&amp;N)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Duplicate %1</source>
        <translation>复制%1(&amp;D)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Remove %1...</source>
        <translation>删除%1(&amp;R)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Edit %1...</source>
        <translation>编辑%1(&amp;E)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Re&amp;vert %1...</source>
        <translation>还原%1(&amp;V)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Append %1...</source>
        <translation>追加%1(&amp;A)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Save %1 As...</source>
        <translation>%1另存为(&amp;S)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Open %1...</source>
        <translation>打开%1(&amp;O)...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Delete the selected %s?</source>
        <translation>要删除选中的%s吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>gradient</source>
        <translation>渐变</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>brush</source>
        <translation>画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>nib</source>
        <translation>笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New colour</source>
        <translation>新建颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Drop a colour here to delete it</source>
        <translation>将颜色拖放到此处即可删除</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The preset set could not be saved to </source>
        <translation>无法将预设集保存到 </translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New brush</source>
        <translation>新建画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Delete brush</source>
        <translation>删除画笔</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New nib</source>
        <translation>新建笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Delete nib</source>
        <translation>删除笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Area and Slider</source>
        <translation>区域和滑块</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Sliders</source>
        <translation>滑块</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Hue Circle and Area</source>
        <translation>色相环和区域</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Hue Circle and Slider</source>
        <translation>色相环和滑块</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Bars Show the Colour</source>
        <translation>滑块显示颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Numbers in RGB</source>
        <translation>以 RGB 显示数值</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>No preview</source>
        <translation>无预览</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Small preview</source>
        <translation>小预览</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Medium preview</source>
        <translation>中预览</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Large preview</source>
        <translation>大预览</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>colour</source>
        <translation>颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>tone</source>
        <translation>网点</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>New...</source>
        <translation>新建...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Delete...</source>
        <translation>删除...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Edit...</source>
        <translation>编辑...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Show all</source>
        <translation>显示全部</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Replace...</source>
        <translation>替换...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>item</source>
        <translation>项目</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Nib editor</source>
        <translation>笔尖编辑器</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Brush editor</source>
        <translation>画笔编辑器</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Nib</source>
        <translation>笔尖</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Air brush</source>
        <translation>喷枪</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Fingertip</source>
        <translation>涂抹</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Kind</source>
        <translation>种类</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Icon</source>
        <translation>图标</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Load...</source>
        <translation>载入...</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pressure gamma</source>
        <translation>压力伽马</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pressure changes the size</source>
        <translation>压力改变大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pressure changes the density</source>
        <translation>压力改变浓度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Minimum size</source>
        <translation>最小大小</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Roundness</source>
        <translation>圆度</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Anti-aliasing</source>
        <translation>抗锯齿</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Curve interpolation</source>
        <translation>曲线插值</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Automatic spacing</source>
        <translation>自动间距</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Angle follows the stroke</source>
        <translation>角度跟随笔画</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Size jitter</source>
        <translation>大小抖动</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Roundness jitter</source>
        <translation>圆度抖动</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Angle jitter</source>
        <translation>角度抖动</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Density jitter</source>
        <translation>浓度抖动</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Spray jitter</source>
        <translation>喷溅抖动</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The gradient keeps these settings</source>
        <translation>渐变保持这些设置</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Shift to the right</source>
        <translation>向右偏移</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Shift downwards</source>
        <translation>向下偏移</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Screen Tones</source>
        <translation>网点</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Bitmap</source>
        <translation>位图</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>From Document</source>
        <translation>来自文档</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Pattern</source>
        <translation>图案</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Name from the attributes</source>
        <translation>根据属性命名</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>The image file cannot be opened: </source>
        <translation>无法打开图像文件: </translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Own attributes</source>
        <translation>自有属性</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Foreground</source>
        <translation>前景</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Right of the joint</source>
        <translation>接点右侧</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Colour stop</source>
        <translation>色标</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Centre</source>
        <translation>中心</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Join left</source>
        <translation>向左连接</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Join right</source>
        <translation>向右连接</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Separate</source>
        <translation>分离</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Copy the Left Neighbour&apos;s Colour</source>
        <translation>拷贝左侧相邻的颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Copy the Right Neighbour&apos;s Colour</source>
        <translation>拷贝右侧相邻的颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Exchange with the Left Neighbour</source>
        <translation>与左侧相邻交换</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Exchange with the Right Neighbour</source>
        <translation>与右侧相邻交换</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Flip</source>
        <translation>翻转</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Split</source>
        <translation>拆分</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Kind</source>
        <translation>种类(&amp;K)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Field and slider</source>
        <translation>区域和滑块</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Hue ring and field</source>
        <translation>色相环和区域</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Hue ring and slider</source>
        <translation>色相环和滑块</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>Bars show the colour</source>
        <translation>滑块显示颜色</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Value</source>
        <translation>数值(&amp;V)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>&amp;Split into</source>
        <translation>拆分为(&amp;S)</translation>
    </message>
    <message>
        <extracomment>the desktop: the tool window, its views, panels and presets</extracomment>
        <source>parts</source>
        <translation>份</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Parts of %1 could not be read:</source>
        <translation>%1 的部分内容无法读取:</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>… and %1 more</source>
        <translation>… 另有 %1 条</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Show Details...</source>
        <translation>显示详细信息...</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Hide Details...</source>
        <translation>隐藏详细信息...</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Warning (</source>
        <translation>警告 (</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Small icons</source>
        <translation>小图标</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Medium icons</source>
        <translation>中图标</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Large icons</source>
        <translation>大图标</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Small list</source>
        <translation>小列表</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Medium list</source>
        <translation>中列表</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Large list</source>
        <translation>大列表</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The operation failed.</source>
        <translation>操作失败。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>(Undefined)</source>
        <translation>(未定义)</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>%1|Click to select &quot;%1&quot;</source>
        <translation>%1|单击选择“%1”</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Elapsed</source>
        <translation>已用时间</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Remaining</source>
        <translation>剩余时间</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Pressure correction</source>
        <translation>压力修正</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Rotate view|Drag to change, Shift-drag to fine-tune</source>
        <translation>旋转视图|拖动以更改，按住 Shift 拖动可微调</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Zoom|Drag to change, Shift-drag to fine-tune</source>
        <translation>缩放|拖动以更改，按住 Shift 拖动可微调</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Reset angle|Turn the view back to 0 degrees</source>
        <translation>重置角度|将视图转回 0 度</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Rotate 90|Rotate by 90 degrees clockwise</source>
        <translation>旋转 90|顺时针旋转 90 度</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Rotate 180|Rotate by 180 degrees</source>
        <translation>旋转 180|旋转 180 度</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Rotate -90|Rotate by 90 degrees counter-clockwise</source>
        <translation>旋转 -90|逆时针旋转 90 度</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Zoom in|Zoom in one step</source>
        <translation>放大|放大一级</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Zoom out|Zoom out one step</source>
        <translation>缩小|缩小一级</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>100%|Zoom to 100 %</source>
        <translation>100%|缩放到 100 %</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Fit|Fit the zoom to the window</source>
        <translation>适合|缩放到适合窗口</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Flip|Flip the view horizontally</source>
        <translation>翻转|水平翻转视图</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Rotate 90|Rotate by 90 degrees counter-clockwise</source>
        <translation>旋转 90|逆时针旋转 90 度</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Rotate -90|Rotate by 90 degrees clockwise</source>
        <translation>旋转 -90|顺时针旋转 90 度</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>About Zelvane</source>
        <translation>关于 Zelvane</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Physical memory: </source>
        <translation>物理内存: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Address space: </source>
        <translation>地址空间: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Swap: </source>
        <translation>交换空间: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Checking for the latest version...</source>
        <translation>正在检查最新版本...</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>&lt;a href=&quot;%1&quot;&gt;Version %2 is available&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;有新版本 %2 可用&lt;/a&gt;</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>You are using the latest version.</source>
        <translation>您使用的是最新版本。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Version %1 of Zelvane has been released.
Open the download page?</source>
        <translation>Zelvane 的 %1 版已发布。
要打开下载页面吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Pictures cannot be saved from a locked recording.</source>
        <translation>不能从锁定的事件记录保存图像。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Only Zelvane documents (.zvi) and PSD files (.psd) can be saved here: </source>
        <translation>此处只能保存 Zelvane 文档 (.zvi) 和 PSD 文件 (.psd): </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The document could not be saved to </source>
        <translation>无法将文档保存到 </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Select Source</source>
        <translation>选择来源</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Sources:</source>
        <translation>来源:</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>No scanner was found.</source>
        <translation>找不到扫描仪。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Scanning...</source>
        <translation>正在扫描...</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>There is not enough memory for the scanned picture.</source>
        <translation>内存不足，无法容纳扫描的图像。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>No printer was found.</source>
        <translation>找不到打印机。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture is too small to print.</source>
        <translation>图像太小，无法打印。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture could not be prepared for printing.</source>
        <translation>无法准备要打印的图像。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The printer could not start the job.</source>
        <translation>打印机无法开始作业。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The print job could not be finished.</source>
        <translation>无法完成打印作业。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Skew</source>
        <translation>斜切</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Distort</source>
        <translation>扭曲</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Stop the playback?</source>
        <translation>要停止回放吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>a step of the recording could not be played</source>
        <translation>无法回放事件记录中的一步</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>cannot write </source>
        <translation>无法写入 </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The exported frames could not be written</source>
        <translation>无法写入导出的帧</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The recording could not be read: </source>
        <translation>无法读取事件记录: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The recording could not be played: </source>
        <translation>无法回放事件记录: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The playback has finished.</source>
        <translation>回放已结束。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Recording ends here and cannot be continued afterwards.</source>
        <translation>录制将在此结束，之后无法继续录制。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Save the record so far?</source>
        <translation>要保存目前为止的记录吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The selection must contain an image to be moved.</source>
        <translation>选区中必须含有图像才能移动。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The legacy recording %1 cannot be played: it is not a complete, well-formed recording.</source>
        <translation>无法回放旧版事件记录 %1: 它不是完整、格式正确的事件记录。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The legacy recording %1 cannot be played: it names %2.</source>
        <translation>无法回放旧版事件记录 %1: 它指定了 %2。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Untitled-%d</source>
        <translation>未命名-%d</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The document could not be saved.</source>
        <translation>无法保存文档。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The text layer on the clipboard cannot be read: it is damaged.</source>
        <translation>无法读取剪贴板上的文字图层: 数据已损坏。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>There is not enough memory to execute this.</source>
        <translation>内存不足，无法执行此操作。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>An exception occurred, so this could not be executed.</source>
        <translation>发生异常，无法执行此操作。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Parts of %1 could not be read when it was opened (see the warnings then). Saving over it replaces the damaged file with what could be read, and the rest is lost for good.&#xd;&#xd;Save over it anyway?</source>
        <translation>打开 %1 时有部分内容无法读取 (请参阅当时的警告)。覆盖保存会用已读取的内容替换损坏的文件，其余内容将永久丢失。&#xd;&#xd;仍要覆盖保存吗?</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>%1 could not be saved to %2 (error %3).</source>
        <translation>无法将%1保存到 %2 (错误 %3)。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Pictures cannot be saved in this format: </source>
        <translation>无法以此格式保存图像: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Saved as %1.</source>
        <translation>已另存为 %1。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The document</source>
        <translation>文档</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture was saved as a bitmap.</source>
        <translation>图像已保存为位图。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture</source>
        <translation>图像</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture was saved as JPEG.</source>
        <translation>图像已保存为 JPEG。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Saved in PNG format.</source>
        <translation>已保存为 PNG 格式。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>PSD could not be saved (err=</source>
        <translation>无法保存 PSD (err=</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>This file format is not supported: </source>
        <translation>不支持此文件格式: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Cannot save
</source>
        <translation>无法保存
</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The layer was saved.</source>
        <translation>图层已保存。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The layers were saved.</source>
        <translation>图层已保存。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture on the clipboard (%1 x %2 pixels) cannot be pasted: it is too large, or there is not enough memory for it.</source>
        <translation>无法粘贴剪贴板上的图像 (%1 x %2 像素): 图像太大，或内存不足。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The clipboard holds no picture.</source>
        <translation>剪贴板上没有图像。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The picture on the clipboard cannot be read: it is damaged, or of a kind this program does not know.</source>
        <translation>无法读取剪贴板上的图像: 图像已损坏，或是本程序不认识的类型。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Text layers cannot be transformed.</source>
        <translation>不能变换文字图层。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The layer holds no data to transform.</source>
        <translation>图层中没有可变换的数据。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The shape cannot be transformed into a concave form.</source>
        <translation>不能将形状变换为凹形。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>Scanning is not available: this program was built without SANE.</source>
        <translation>扫描不可用: 本程序构建时未包含 SANE。</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The scanner failed while sending the picture: </source>
        <translation>扫描仪发送图像时失败: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The scanner layer could not start: </source>
        <translation>无法启动扫描仪层: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The scanners could not be listed: </source>
        <translation>无法列出扫描仪: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The scanner &quot;%1&quot; could not be opened: </source>
        <translation>无法打开扫描仪“%1”: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The scanner could not start: </source>
        <translation>无法启动扫描仪: </translation>
    </message>
    <message>
        <extracomment>the desktop: documents, files, printing, scanning and messages</extracomment>
        <source>The scanner gives no picture size.</source>
        <translation>扫描仪未提供图像大小。</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Lighting</source>
        <translation>光照</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Posterize</source>
        <translation>色调分离</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Brightness and contrast</source>
        <translation>亮度和对比度</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Colour balance</source>
        <translation>色彩平衡</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Hue and saturation</source>
        <translation>色相和饱和度</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Gaussian blur</source>
        <translation>高斯模糊</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Add noise</source>
        <translation>添加杂色</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Median</source>
        <translation>中间值</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Sharpen more</source>
        <translation>进一步锐化</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Custom sharpen</source>
        <translation>自定义锐化</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Blur more</source>
        <translation>进一步模糊</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Motion blur</source>
        <translation>动感模糊</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Radial blur</source>
        <translation>径向模糊</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Solarization</source>
        <translation>曝光过度</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Find edges</source>
        <translation>查找边缘</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Tiles</source>
        <translation>拼贴</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Colour halftone</source>
        <translation>彩色半调</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Polar coordinates</source>
        <translation>极坐标</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Chromatic aberration</source>
        <translation>色差</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Clouds in colour</source>
        <translation>彩色云彩</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Clouds and rock</source>
        <translation>云彩和岩石</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Flip horizontal</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Flip vertical</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Rotate 180</source>
        <translation>旋转 180</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>version 4 compatible</source>
        <translation>与版本 4 兼容</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>version 3 compatible</source>
        <translation>与版本 3 兼容</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Magic Eraser</source>
        <translation>魔术橡皮擦</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Transparent Watercolour</source>
        <translation>透明水彩</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Fingertip Smudge</source>
        <translation>手指涂抹</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Paint Bucket</source>
        <translation>油漆桶</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Rectangle Marquee</source>
        <translation>矩形选框</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Ellipse Marquee</source>
        <translation>椭圆选框</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Polygon Lasso</source>
        <translation>多边形套索</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Lasso</source>
        <translation>套索</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Edit Ruler</source>
        <translation>编辑标尺</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Freehand</source>
        <translation>手绘</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Straight Line</source>
        <translation>直线</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Pass-through</source>
        <translation>穿透</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Lighten</source>
        <translation>变亮</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Screen</source>
        <translation>滤色</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Darken</source>
        <translation>变暗</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Multiply</source>
        <translation>正片叠底</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Subtract-negative</source>
        <translation>减去负片</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Overlay</source>
        <translation>叠加</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Soft Light</source>
        <translation>柔光</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Hard Light</source>
        <translation>强光</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Vivid Light</source>
        <translation>亮光</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Linear Light</source>
        <translation>线性光</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Pin Light</source>
        <translation>点光</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Difference</source>
        <translation>差值</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Exclusion</source>
        <translation>排除</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Hue</source>
        <translation>色相</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <extracomment>tools, stroke methods, blend modes and filters</extracomment>
        <source>Luminosity</source>
        <translation>明度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Ambient</source>
        <translation>环境光</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Amount</source>
        <translation>数量</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Band</source>
        <translation>频带</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Blend</source>
        <translation>混合</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Colour1</source>
        <translation>颜色1</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Colour2</source>
        <translation>颜色2</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Colour3</source>
        <translation>颜色3</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Colourise</source>
        <translation>着色</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Colours</source>
        <translation>颜色数</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Detail</source>
        <translation>细节</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Eye height</source>
        <translation>视点高度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Far colour</source>
        <translation>远处颜色</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Far distance</source>
        <translation>远处距离</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Infinite</source>
        <translation>无限</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Intensity</source>
        <translation>强度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Keep layer</source>
        <translation>保留图层</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Luma rgb</source>
        <translation>亮度 RGB</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Out black</source>
        <translation>输出黑色</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Out white</source>
        <translation>输出白色</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Phase</source>
        <translation>相位</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Planes</source>
        <translation>平面</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Radius</source>
        <translation>半径</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Roughness</source>
        <translation>粗糙度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Sampler</source>
        <translation>取样方式</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Sampling</source>
        <translation>取样</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Seed</source>
        <translation>种子</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Sigma</source>
        <translation>西格玛</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Three</source>
        <translation>三色</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Tile height</source>
        <translation>拼贴高度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Tile width</source>
        <translation>拼贴宽度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>To rect</source>
        <translation>到矩形</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Twist</source>
        <translation>扭曲度</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Variant</source>
        <translation>变体</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Nx</source>
        <translation>水平波数</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Ny</source>
        <translation>垂直波数</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Ax</source>
        <translation>水平波幅</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Ay</source>
        <translation>垂直波幅</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Red.x</source>
        <translation>红色 X</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Red.y</source>
        <translation>红色 Y</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Green.x</source>
        <translation>绿色 X</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Green.y</source>
        <translation>绿色 Y</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Blue.x</source>
        <translation>蓝色 X</translation>
    </message>
    <message>
        <extracomment>the filter dialogs&apos; values, named from the filter records&apos; keys</extracomment>
        <source>Blue.y</source>
        <translation>蓝色 Y</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Yes</source>
        <translation>是(&amp;Y)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;No</source>
        <translation>否(&amp;N)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Yes to &amp;All</source>
        <translation>全部是(&amp;A)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>N&amp;o to All</source>
        <translation>全部否(&amp;O)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Save All</source>
        <translation>全部保存</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Restore Defaults</source>
        <translation>恢复默认值</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Don&apos;t Save</source>
        <translation>不保存</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Close without Saving</source>
        <translation>关闭且不保存</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;OK</source>
        <translation>确定(&amp;O)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Look in:</source>
        <translation>查找范围:</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Files of type:</source>
        <translation>文件类型:</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Open</source>
        <translation>打开(&amp;O)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Choose</source>
        <translation>选择(&amp;C)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Back</source>
        <translation>后退</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Forward</source>
        <translation>前进</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Parent Directory</source>
        <translation>上级目录</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Create New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>List View</source>
        <translation>列表视图</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Detail View</source>
        <translation>详细视图</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Date Modified</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>My Computer</source>
        <translation>我的电脑</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Computer</source>
        <translation>计算机</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Recent Places</source>
        <translation>最近访问的位置</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Rename</source>
        <translation>重命名(&amp;R)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Show &amp;hidden files</source>
        <translation>显示隐藏文件(&amp;H)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Directory:</source>
        <translation>目录:</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>File Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Alias</source>
        <translation>别名</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>All Files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Directories</source>
        <translation>目录</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Restore</source>
        <translation>还原(&amp;R)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Move</source>
        <translation>移动(&amp;M)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Size</source>
        <translation>大小(&amp;S)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Mi&amp;nimize</source>
        <translation>最小化(&amp;N)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Ma&amp;ximize</source>
        <translation>最大化(&amp;X)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Stay on &amp;Top</source>
        <translation>总在最前(&amp;T)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Restore Down</source>
        <translation>向下还原</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Shade</source>
        <translation>卷起(&amp;S)</translation>
    </message>
    <message>
        <extracomment>Qt&apos;s own dialogs, buttons and edit menus</extracomment>
        <source>&amp;Unshade</source>
        <translation>展开(&amp;U)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>&amp;Repeat %1</source>
        <translation>重复 %1(&amp;R)</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>Reason: </source>
        <translation>原因：</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>line %1: a value is not valid</source>
        <translation>第 %1 行：某个值无效</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <extracomment>the desktop: the main window, its menus, commands and keys</extracomment>
        <source>User %1</source>
        <translation>用户 %1</translation>
    </message>
    <message>
        <extracomment>the desktop: playback export and saving</extracomment>
        <source>These names are taken and are left as they are:</source>
        <translation>以下名称已被占用，保持原样：</translation>
    </message>
    <message>
        <extracomment>the desktop: playback export and saving</extracomment>
        <source>Export as %1 instead? No plays the recording without exporting.</source>
        <translation>改为导出为 %1？选择“否”则播放记录而不导出。</translation>
    </message>
    <message>
        <extracomment>the desktop: playback export and saving</extracomment>
        <source>The recording plays without exporting.</source>
        <translation>播放记录而不导出。</translation>
    </message>
    <message>
        <extracomment>the desktop: playback export and saving</extracomment>
        <source>%1 could not be saved to %2: %3.</source>
        <translation>%1 无法保存到 %2：%3。</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>the disk quota is used up</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>the file would be larger than the system allows</source>
        <translation>文件将超过系统允许的大小</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>the disk is read-only</source>
        <translation>磁盘为只读</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>there is no permission to write there</source>
        <translation>没有写入该位置的权限</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>the folder does not exist</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>the disk could not be written (input/output error)</source>
        <translation>无法写入磁盘（输入/输出错误）</translation>
    </message>
    <message>
        <extracomment>the engine: why a file could not be written</extracomment>
        <source>not enough memory</source>
        <translation>内存不足</translation>
    </message>
</context>
</TS>
